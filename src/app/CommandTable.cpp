#include "app/CommandTable.h"

#include "viewer/ViewerKeys.h"

namespace qx {
namespace {

// The viewer's key table, as its help draws it.
HelpSection viewerKeyEntries() {
  HelpSection section{"Keys of the viewer", {}};
  for (const ViewerKeyHelp& key : viewerKeys) section.entries.push_back({key.keys, key.action});
  return section;
}
const HelpSection viewerKeySection = viewerKeyEntries();

// What check and stats check a plan against.
const OptionHelp collectionOption{
    "--collection CSV",
    "the collection the plan was made for (as plan reads it, - for standard\n"
    "input): the plan is checked against it (each node's leaf collected, none\n"
    "taken on before its ready time, every trip on a road, every arrival by\n"
    "time point 98) and against the options below",
    ValueKind::file};
const OptionHelp capacityLimitOption{
    "--capacity C", "with --collection: no truck may carry more than C", ValueKind::text};
const OptionHelp fleetLimitOption{
    "--fleet FILE",
    "with --collection: the fleet CSV truck,capacity[,from,until]: only its\n"
    "trucks, each within its capacity, leaving the factory no earlier than\n"
    "from and back by until",
    ValueKind::file};
const OptionHelp maxAgeOption{
    "--max-age MIN",
    "with --collection: no leaf reaches the factory more than MIN minutes\n"
    "after its ready time",
    ValueKind::text};

// --timing of the commands that play a traffic file.
const OptionHelp timingOption{
    "--timing T",
    "distance: a trip takes the whole part of its km / 3 time points; road:\n"
    "its minutes at the link's speed in time points of 5 minutes, at least 1\n"
    "(default: road for a file whose description ends (road timing), else\n"
    "distance)",
    ValueKind::choice,
    {"distance", "road"}};

// --shapes of the commands that draw the map.
const OptionHelp shapesOption{"--shapes FILE",
                              "the roads as the map data drew them (import --shapes), drawn\n"
                              "dim beneath the links; they must be this network's",
                              ValueKind::file};

const std::vector<CommandHelp> commands{
    {"",
     "",
     "qxrun [--ui auto|window|terminal|headless] [--data DIR] [--keys FILE]\n"
     "      [--snap-dir DIR] [--log FILE] [--strict] [--scale N] [--fullscreen]\n"
     "      [--size WxH] [--timing distance|road] [--shapes FILE]\n"
     "      [--mute] [--font FILE] [--graphics auto|kitty|sixel|blocks]",
     "The truck-traffic simulation: choose a region, list its links, play its traffic\n"
     "on a map, one key press a time point. It runs in a window, in a terminal, or from\n"
     "a key script with no screen at all.",
     {
         {"--ui MODE",
          "auto (the default): a window where a display is available, else the\n"
          "terminal; window; terminal; headless (needs --keys)",
          ValueKind::choice,
          {"auto", "window", "terminal", "headless"}},
         {"--data DIR",
          "look the data files up in DIR (default: the current directory; the\n"
          "regions 1 and 2 come from the installed samples when it lacks them)",
          ValueKind::directory},
         {"--keys FILE", "run from a key script (FILE - is standard input), with no screen",
          ValueKind::file},
         {"--snap-dir DIR",
          "where a scripted run writes its snapshots (default: the current\n"
          "directory; made when missing)",
          ValueKind::directory},
         {"--log FILE",
          "a scripted run's events, one a line: beep, graphics, text,\n"
          "snap NAME, failure FILE:LINE:COLUMN: REASON, end",
          ValueKind::file},
         {"--strict", "a run that met a failure ends with exit status 1"},
         {"--scale N",
          "window: whole-number scale of the 640 x 480 screen (lowered to the\n"
          "largest that fits the display)",
          ValueKind::text},
         {"--fullscreen", "window: start full screen (Alt+Enter toggles)"},
         {"--size WxH",
          "key scripts: the viewer's snapshot pictures drawn at W x H pixels\n"
          "(64 to 8192 each) instead of 640 x 480, for figures and tests",
          ValueKind::text},
         {"--mute", "no sound"},
         {"--font FILE",
          "the 8 x 16 code page 437 PSF screen font (default: $QXRUN_FONT, else\n"
          "/usr/share/consolefonts/default8x16.psf.gz)",
          ValueKind::file},
         {"--timing T",
          "the viewer: distance: a trip takes the whole part of its km / 3 time\n"
          "points; road: its minutes at the link's speed in time points of 5\n"
          "minutes, at least 1 (default: road for a file whose description ends\n"
          "(road timing), else distance). The program always plays by distance",
          ValueKind::choice,
          {"distance", "road"}},
         {"--shapes FILE",
          "the viewer: the roads as the map data drew them (import --shapes),\n"
          "drawn dim beneath the links; they must be the network's",
          ValueKind::file},
         {"--graphics MODE",
          "terminal: how the map is drawn: auto (the default) asks the terminal and\n"
          "uses kitty graphics or sixel where it has them, else character cells;\n"
          "kitty; sixel; blocks (character cells)",
          ValueKind::choice,
          {"auto", "kitty", "sixel", "blocks"}},
         {"-h, --help", "this text; COMMAND --help tells of one command"},
         {"-V, --version", "the version"},
     },
     nullptr,
     {"NET", "TRA"}},
    {"view",
     "the region's traffic, forward and back in time",
     "qxrun view NETFILE TRAFILE [the program's options]\n"
     "qxrun NETFILE.NET TRAFILE.TRA [the program's options]",
     "The viewer: the region's traffic forward and back in time, with play, pause, jumps, "
     "trucks to pick out and zoom, beside the program, whose screens it does not change. Two "
     "files ending in .NET and .TRA (in any letter case) open it too. It takes the program's "
     "options; a file that does not load ends it with the failure line and exit status 1 "
     "before any screen. Its keys are below; ? or F1 shows them in the viewer.",
     {},
     &viewerKeySection,
     {"NET", "TRA"},
     true},
    {"network",
     "the loaded network as JSON or GeoJSON",
     "qxrun network NETFILE [--format json|geojson]\n"
     "              [--origin LON,LAT [--km-per-unit K]]",
     "The loaded network on standard output: as one JSON object (counts, speed classes,\n"
     "nodes, every link with its return links, outlines), or as a GeoJSON\n"
     "FeatureCollection in map units (nodes as points, the file's links as lines,\n"
     "outlines as polygons or lines).",
     {
         {"--format FORMAT",
          "json (the default) or geojson",
          ValueKind::choice,
          {"json", "geojson"}},
         {"--origin LON,LAT",
          "geojson: place the map on the Earth (WGS 84), its point 0,0 at LON,LAT\n"
          "(degrees); positions in longitude and latitude instead of map units",
          ValueKind::text},
         {"--km-per-unit K", "with --origin: how many km one map unit is (default 1)",
          ValueKind::text},
     },
     nullptr,
     {"NET"}},
    {"schedule",
     "the truck schedule as CSV or GeoJSON",
     "qxrun schedule NETFILE TRAFILE [--format csv|geojson] [--clock] [--names]\n"
     "               [--origin LON,LAT [--km-per-unit K]]\n"
     "               [--timing distance|road]",
     "The truck schedule on standard output: a CSV line for every time point 1 to 100\n"
     "and truck (timepoint,truck,currentNode,nextNode,progressPercent,load,x,y, where\n"
     "x,y is the truck's marker), or GeoJSON points with time point, clock, truck, load\n"
     "and progress.",
     {
         {"--format FORMAT", "csv (the default) or geojson", ValueKind::choice, {"csv", "geojson"}},
         {"--clock", "csv: add a column clock, the playback's HH.MM"},
         {"--names", "csv: add the columns currentName,nextName"},
         timingOption,
         {"--origin LON,LAT", "geojson: on the Earth, as for network", ValueKind::text},
         {"--km-per-unit K", "with --origin: how many km one map unit is (default 1)",
          ValueKind::text},
     },
     nullptr,
     {"NET", "TRA"}},
    {"check",
     "every problem of a network and traffic file, as a linter tells them",
     "qxrun check NETFILE [TRAFILE] [--strict] [--format text|json]\n"
     "            [--timing distance|road] [--collection CSV\n"
     "            [--capacity C | --fleet FILE] [--max-age MIN]]",
     "Reads the files as the loaders do and reports every finding as\n"
     "FILE:LINE:COLUMN: error: MESSAGE (the load fails there) or\n"
     "FILE:LINE:COLUMN: warning: MESSAGE (accepted, probably not meant). A clean file\n"
     "gives a one-line summary. With --collection the plan is also checked against\n"
     "what it must do, and every limit it breaks is an error at its trip record (or,\n"
     "for a node's leaf, at the collection's row). Exit status 1 on an error, else 0.",
     {
         {"--strict", "exit status 1 on warnings too"},
         collectionOption,
         capacityLimitOption,
         fleetLimitOption,
         maxAgeOption,
         timingOption,
         {"--format FORMAT",
          "text (the default) or json: one object with a findings list",
          ValueKind::choice,
          {"text", "json"}},
     },
     nullptr,
     {"NET", "TRA"}},
    {"stats",
     "how good a plan is: leaf, its age, kilometres, warnings",
     "qxrun stats NETFILE TRAFILE [TRAFILE...] [--format text|json|csv]\n"
     "            [--timing distance|road] [--collection CSV\n"
     "            [--capacity C | --fleet FILE] [--max-age MIN]]",
     "The measures of each traffic file as a plan over the network: the factory store\n"
     "and when it reaches half, 90 % and all of its final value; deliveries, the leaf\n"
     "collected at the nodes, its time on board (pickup to factory), leaf not\n"
     "delivered; kilometres driven loaded and empty; the kinds of time points (a trip\n"
     "over a link drives all its time points); per truck and for the plan; and warnings\n"
     "where the store counts a load twice or leaf leaves a truck elsewhere. With two\n"
     "plans or more, the totals side by side with the difference to the first.",
     {
         {"--collection CSV",
          "the collection the plans were made for (as plan reads it): adds the\n"
          "age since ready of the leaf, from its ready time to the factory, and\n"
          "the limits each plan breaks, as check --collection finds them, as\n"
          "warnings (CSV: a column brokenLimits, and the warnings on standard error)",
          ValueKind::file},
         capacityLimitOption,
         fleetLimitOption,
         maxAgeOption,
         {"--format FORMAT",
          "text (the default); json: one object with a plans list; csv: one\n"
          "line per plan (numbered from 1 in the order given) and truck",
          ValueKind::choice,
          {"text", "json", "csv"}},
         timingOption,
     },
     nullptr,
     {"NET", "TRA..."}},
    {"render",
     "the traffic display of every time point as pictures",
     "qxrun render NETFILE TRAFILE --out DIR [--gif FILE] [--frame-ms N]\n"
     "             [--label TEXT] [--font FILE] [--timing distance|road]\n"
     "             [--shapes FILE]",
     "The traffic display of every time point as DIR/tp001.png to DIR/tp100.png, drawn\n"
     "exactly as the program draws it, and with --gif an animated GIF.",
     {
         {"--out DIR", "where the frames go (made when missing)", ValueKind::directory},
         {"--gif FILE", "also an animated GIF of the 100 frames", ValueKind::file},
         {"--frame-ms N",
          "how long each GIF frame shows, 10 to 655350 milliseconds (default 500),\n"
          "to the GIF's hundredth of a second",
          ValueKind::text},
         {"--label TEXT",
          "the region label of the side panel (default: the network file's\n"
          "name)",
          ValueKind::text},
         {"--font FILE", "the screen font, as for the program", ValueKind::file},
         timingOption,
         shapesOption,
     },
     nullptr,
     {"NET", "TRA"}},
    {"report",
     "one web page that plays the region's traffic, to share",
     "qxrun report NETFILE TRAFILE [TRAFILE...] --out FILE.html [--label TEXT]\n"
     "             [--timing distance|road] [--shapes FILE]",
     "One self-contained web page that plays the region's traffic: the map with the\n"
     "trucks, a timeline with play and pause, the clock, the factory store and its chart,\n"
     "a table of the trucks. It opens from disk in any current browser and loads nothing.\n"
     "FILE.html#t=K opens it at time point K, #t=K&truck=N with truck N selected. With\n"
     "several traffic files (plans over the one network) the page holds every plan, with\n"
     "a switcher and their stores on one chart; #plan=P&t=K&truck=N opens plan P (from 1).\n"
     "The page is written whole or not at all.",
     {
         {"--out FILE", "the page to write", ValueKind::file},
         {"--label TEXT", "the page's title (default: the network file's name)", ValueKind::text},
         timingOption,
         shapesOption,
     },
     nullptr,
     {"NET", "TRA..."}},
    {"sheets",
     "the drivers' sheets of a plan: one printed page per truck",
     "qxrun sheets NETFILE TRAFILE --out FILE.html [--label TEXT]\n"
     "             [--timing distance|road]",
     "One self-contained web page of sheets for the drivers, printed one A4 page per\n"
     "truck: each run of its day with its stops (node number and name, the clocks of\n"
     "arrival and departure, the leaf taken on and on board, the km so far), the nodes\n"
     "passed on the way, and the truck's totals as stats gives them. Trucks without trip\n"
     "records have no sheet. It opens from disk in any current browser and loads nothing;\n"
     "the page is written whole or not at all.",
     {
         {"--out FILE", "the page to write", ValueKind::file},
         {"--label TEXT", "the sheets' title (default: the network file's name)", ValueKind::text},
         timingOption,
     },
     nullptr,
     {"NET", "TRA"}},
    {"import",
     "a network file made from GeoJSON or OpenStreetMap data",
     "qxrun import FILE --out FILE.NET [--points POINTS.csv]\n"
     "             [--shapes FILE.geojson] [--factory NAME|OSM-ID|X,Y]\n"
     "             [--speeds A,B,C,D,E] [--max-nodes N] [--keep-short]\n"
     "             [--km-per-unit K] [--speed-class C] [--origin LON,LAT]",
     "A region's network file from GeoJSON (a FeatureCollection) or OpenStreetMap data\n"
     "(.osm, .osm.gz, .osm.bz2, .osm.pbf). The GeoJSON of qxrun network --format geojson\n"
     "comes back as the same network. Other GeoJSON: LineStrings are roads (ends within\n"
     "0.01 map units are one node), Points with a name name the nearest node, Polygons\n"
     "are outlines. OpenStreetMap: every junction of the roads trucks can use is a node\n"
     "and each chain of road between two is a link, measured on the ground, named by the\n"
     "nearest place within 2 km, scaled into the map's square. With --points, the nodes\n"
     "are the collection points (a CSV name,lon,lat), each snapped to its nearest road,\n"
     "joined where the quickest road between two passes no other point. Links shorter\n"
     "than 3 km are merged into their neighbours (lengthened where both ends are places\n"
     "or points), or kept with --keep-short. Node 10 is the factory. The file is written\n"
     "whole or not at all, in the loaders' format; warnings go to standard error.",
     {
         {"--out FILE", "the network file to write", ValueKind::file},
         {"--points FILE",
          "OpenStreetMap data: the collection points, a CSV with the header\n"
          "name,lon,lat (, or ;); they become the nodes",
          ValueKind::file},
         {"--shapes FILE",
          "also write each link's road as a GeoJSON LineString in map units\n"
          "(properties link, origin, destination)",
          ValueKind::file},
         {"--factory WHICH",
          "the node that becomes node 10: by name (any letter case), by its\n"
          "OpenStreetMap node id, or the node nearest to X,Y (map units; for\n"
          "OpenStreetMap data LON,LAT); with --points a point's name; default: a node\n"
          "named ...FACTORY..., else the node with the most links",
          ValueKind::text},
         {"--speeds A,B,C,D,E", "the five speed classes in km/h (default 60,50,40,30,20)",
          ValueKind::text},
         {"--max-nodes N",
          "OpenStreetMap data: leave out the least important kinds of road until at\n"
          "most N nodes are left (never a named place); default: nothing left out",
          ValueKind::text},
         {"--keep-short",
          "keep links shorter than 3 km as they are (for road timing: the program's\n"
          "own trips drive at least 3 km)"},
         {"--km-per-unit K",
          "GeoJSON: the km of one map unit for roads without distanceKm\n"
          "(default 1); with --origin, the scale the file was placed with",
          ValueKind::text},
         {"--speed-class C", "GeoJSON: the class of roads without speedClass (default 3)",
          ValueKind::text},
         {"--origin LON,LAT",
          "GeoJSON: positions are longitude and latitude, placed as network\n"
          "--format geojson --origin placed them",
          ValueKind::text},
     },
     nullptr,
     {"*"}},
    {"plan",
     "plans the day's collection of leaf and writes its traffic file",
     "qxrun plan NETFILE COLLECTION --capacity C --out FILE.TRA [--trucks N]\n"
     "           [--start H.MM] [--label TEXT] [--objective finish|km|age]\n"
     "           [--load-minutes M] [--max-age MIN] [--partial]\n"
     "           [--seconds S] [--threads N] [--format text|json]\n"
     "           [--timing distance|road]\n"
     "qxrun plan NETFILE COLLECTION --fleet FILE.csv --out FILE.TRA [as above]\n"
     "qxrun plan NETFILE COLLECTION --from PLAN.TRA --at H.MM --out FILE.TRA\n"
     "           [--without TRUCK[,TRUCK...]] [--free]\n"
     "           [--capacity C | --fleet FILE] [as above but --start, --trucks]",
     "Plans the collection of the leaf of COLLECTION (- for standard input), a CSV whose\n"
     "header names the columns node and amount and may name ready (the clock H.MM or\n"
     "HH:MM from which the leaf may be taken on), in any letter case and order, with ,\n"
     "or ; between the fields (quotes as spreadsheets write them, # lines are comments);\n"
     "a node is its number or its name. It writes the plan as a traffic file that the\n"
     "program plays as it is: every truck\n"
     "starts at the factory (node 10), takes on leaf by a wait at its node, never above\n"
     "its capacity, and ends each run at the factory by time point 98 and within its\n"
     "clocks. A summary of each truck's runs (every stop by node number and name, with\n"
     "its arrival clock and load) and the plan's totals as stats gives them goes to\n"
     "standard output. Leaf that cannot be collected is named with the reason, nothing\n"
     "is written, exit status 1; with --partial the plan that brings in the most leaf is\n"
     "written, the leaf left over is listed, exit status 3. The search does a fixed\n"
     "amount of work, so the same input gives the same file; on a terminal a line on\n"
     "standard error shows its progress.\n"
     "With --from the day of PLAN.TRA goes on from the clock of --at: each truck keeps\n"
     "its records up to the end of the trip under way then, so everything up to that\n"
     "time point plays as in PLAN.TRA, and goes on from where it is with what it\n"
     "carries. Leaf its kept records took on counts as collected; the rest of\n"
     "COLLECTION (more where it says more) is planned. Each truck keeps its remaining\n"
     "stops in their order and the leaf to place is put where it fits best; a stop\n"
     "moves to another truck only where a limit would be broken otherwise. The summary\n"
     "names each truck that changed and every stop that moved; with nothing to place\n"
     "no truck changes.",
     {
         {"--capacity C", "the most a truck carries at once (required without --fleet)",
          ValueKind::text},
         {"--fleet FILE",
          "the trucks as they are, a CSV truck,capacity[,from,until] (trucks 1 to\n"
          "87, clocks H.MM or HH:MM, empty for none): only these trucks, each\n"
          "within its capacity, its first trip leaving the factory no earlier than\n"
          "from and its last arrival there no later than until; not with --capacity\n"
          "or --trucks",
          ValueKind::file},
         {"--out FILE", "the traffic file to write", ValueKind::file},
         {"--trucks N", "1 to 87 trucks (default: as few as can collect everything)",
          ValueKind::text},
         {"--start H.MM", "the clock of the first time point (default 7.30)", ValueKind::text},
         {"--label TEXT", "the plan's description (default: the collection file's name)",
          ValueKind::text},
         {"--objective O",
          "finish (the default): the last leaf at the factory as early as can be,\n"
          "then fewest km; km: fewest km, then finish; age: the least mean age of\n"
          "the leaf at the factory from its ready time, then km",
          ValueKind::choice,
          {"finish", "km", "age"}},
         {"--load-minutes M",
          "a pickup takes M minutes (default 5): the truck stays at the node for\n"
          "the time points of 5 minutes that M needs, the last with the new load",
          ValueKind::text},
         {"--max-age MIN",
          "no leaf reaches the factory more than MIN minutes after its ready\n"
          "clock (the start where it has none)",
          ValueKind::text},
         {"--partial",
          "when not all the leaf can be collected, write the plan that brings in\n"
          "the most leaf (then by the objective), list the leaf left over with the\n"
          "reason and end with exit status 3"},
         {"--seconds S",
          "search for S seconds instead of the fixed amount of work: a longer search\n"
          "may find a better plan, and the plan may differ from run to run",
          ValueKind::text},
         {"--threads N",
          "N searches side by side (1 to 64, default 1), the best plan kept: more\n"
          "cores, a better plan in the same time; the same N gives the same file",
          ValueKind::text},
         {"--format FORMAT", "text (the default) or json", ValueKind::choice, {"text", "json"}},
         {"--timing T",
          "distance (the default): a trip takes the whole part of its km / 3 time\n"
          "points; road: its minutes at the link's speed in time points of 5\n"
          "minutes, at least 1; the description then ends (road timing), so that\n"
          "every command plays the file so",
          ValueKind::choice,
          {"distance", "road"}},
         {"--from PLAN.TRA",
          "re-plan: the plan whose day goes on, made over NETFILE with the same\n"
          "--timing (its start clock, trucks and description are kept)",
          ValueKind::file},
         {"--at H.MM", "with --from: the clock of the time point (2 to 98) to go on from",
          ValueKind::text},
         {"--without TRUCKS",
          "with --from: the trucks (numbers, joined by commas) that end where they\n"
          "are at --at; what they carry is lost, what they had still to collect\n"
          "is planned for the others",
          ValueKind::text},
         {"--free",
          "with --from: plan the rest of the day anew, each remaining stop free\n"
          "to move to any truck where the plan gets better"},
     },
     nullptr,
     {"NET", "CSV"}},
};

const HelpSection keys{
    "Keys",
    {
        {"1 2 3 4",
         "at the title screen: AFRICA, ASIA, a region whose two file names you\n"
         "type, the end"},
        {"F L E", "in the menu, either case: display the traffic, list the links, exit"},
        {"any key",
         "the next time point of the traffic display (after the last, E returns\n"
         "to the menu); the next page of the link listing"},
        {"Ctrl+Break", "ends the program at any time (Ctrl+C in the terminal)"},
        {"PrintScreen",
         "window: saves the screen as qxrun-YYYYMMDD-HHMMSS.png in the current\n"
         "directory and names the file"},
        {"Alt+Enter", "window: full screen on and off"},
        {"viewer",
         "Space play and pause; Right and Left one time point, PgDn and PgUp ten, "
         "Home and End the first and the last; digits and Enter jump; + and - the "
         "speed; Tab and Shift+Tab pick a truck; Esc lets go of it or leaves; q and "
         "Ctrl+Break leave; ? or F1 the viewer's help; every key: qxrun view --help"},
    }};

const HelpSection exitStatuses{
    "Exit status",
    {
        {"0",
         "the program ended in one of its own ways (answer 4, the menu's exit,\n"
         "Ctrl+Break, the end of a key script); a command did its work"},
        {"1",
         "a command could not load its files, or check found an error; with\n"
         "--strict, a run that met a failure, or check found a warning"},
        {"2",
         "a usage error: an unknown option, a missing value, an unreadable key\n"
         "script, no display and no terminal, no usable screen font"},
        {"3", "plan --partial wrote a plan that leaves leaf over"},
    }};

const HelpSection environment{
    "Environment",
    {
        {"QXRUN_FONT", "the screen font used when --font is not given"},
        {"DISPLAY, WAYLAND_DISPLAY", "where --ui auto finds a display for the window"},
    }};

const HelpSection files{
    "Files",
    {
        {"AFRICA.NET, AFRICA.TRA", "region 1: network and traffic file"},
        {"ASIA.NET, ASIA.TRA", "region 2: network and traffic file"},
        {"share/qxrun/",
         "the installed sample regions, used when the current directory does\n"
         "not hold the files of region 1 or 2 and no --data is given"},
        {"/usr/share/consolefonts/default8x16.psf.gz", "the default screen font"},
    }};

}  // namespace

const std::vector<CommandHelp>& commandHelps() {
  return commands;
}

const CommandHelp* findCommandHelp(std::string_view name) {
  for (const CommandHelp& command : commands) {
    if (!name.empty() && command.name == name) return &command;
  }
  return nullptr;
}

std::string_view optionName(const OptionHelp& option) {
  std::string_view name = option.form;
  if (const std::size_t comma = name.find(", "); comma != name.npos) name.remove_prefix(comma + 2);
  return name.substr(0, name.find(' '));
}

const HelpSection& keysHelp() {
  return keys;
}
const HelpSection& viewerKeysHelp() {
  return viewerKeySection;
}
const HelpSection& exitStatusHelp() {
  return exitStatuses;
}
const HelpSection& environmentHelp() {
  return environment;
}
const HelpSection& filesHelp() {
  return files;
}

}  // namespace qx
