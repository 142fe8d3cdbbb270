# The report page (web/report/) embedded into the program: a generated source, remade
# whenever one of the page's files changes.
set(QXRUN_REPORT_PAGE_DIR ${PROJECT_SOURCE_DIR}/web/report)
set(QXRUN_REPORT_PAGE_SOURCE ${PROJECT_BINARY_DIR}/generated/ReportPage.cpp)
# The script's modules in the order they go into the page's one script: each uses only
# those before it while it loads (report.js, last, sets the page up).
set(QXRUN_REPORT_SCRIPT_PARTS
    numbers.js
    measures.js
    page.js
    region.js
    pixels.js
    map.js
    markers.js
    hover.js
    timeline.js
    tables.js
    address.js
    keys.js
    report.js)
list(TRANSFORM QXRUN_REPORT_SCRIPT_PARTS PREPEND ${QXRUN_REPORT_PAGE_DIR}/ OUTPUT_VARIABLE
     QXRUN_REPORT_SCRIPT_FILES)
list(JOIN QXRUN_REPORT_SCRIPT_PARTS "," QXRUN_REPORT_SCRIPT_ORDER)
add_custom_command(
  OUTPUT ${QXRUN_REPORT_PAGE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${QXRUN_REPORT_PAGE_SOURCE} -DPAGE_DIR=${QXRUN_REPORT_PAGE_DIR}
          -DSCRIPT_PARTS=${QXRUN_REPORT_SCRIPT_ORDER}
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedReportPage.cmake
  DEPENDS ${QXRUN_REPORT_PAGE_DIR}/report.html ${QXRUN_REPORT_SCRIPT_FILES}
          ${QXRUN_REPORT_PAGE_DIR}/report.css ${PROJECT_SOURCE_DIR}/cmake/EmbedReportPage.cmake
  COMMENT "Embedding the report page"
  VERBATIM)
target_sources(qxbatch PRIVATE ${QXRUN_REPORT_PAGE_SOURCE})
