# The report page (web/report/) embedded into the program: a generated source, remade
# whenever one of the page's files changes.
set(QXRUN_REPORT_PAGE_DIR ${PROJECT_SOURCE_DIR}/web/report)
set(QXRUN_REPORT_PAGE_SOURCE ${PROJECT_BINARY_DIR}/generated/ReportPage.cpp)
add_custom_command(
  OUTPUT ${QXRUN_REPORT_PAGE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${QXRUN_REPORT_PAGE_SOURCE} -DPAGE_DIR=${QXRUN_REPORT_PAGE_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedReportPage.cmake
  DEPENDS ${QXRUN_REPORT_PAGE_DIR}/report.html ${QXRUN_REPORT_PAGE_DIR}/report.js
          ${QXRUN_REPORT_PAGE_DIR}/numbers.js ${QXRUN_REPORT_PAGE_DIR}/measures.js
          ${QXRUN_REPORT_PAGE_DIR}/report.css ${PROJECT_SOURCE_DIR}/cmake/EmbedReportPage.cmake
  COMMENT "Embedding the report page"
  VERBATIM)
target_sources(qxbatch PRIVATE ${QXRUN_REPORT_PAGE_SOURCE})
