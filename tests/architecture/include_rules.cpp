// The include rules of the tree: reads every #include "area/File.h" of the C++ files under
// ROOT/src and ROOT/server and reports, as "file:line: rule (include)", each one that reaches where
// its area must not. Which library a file belongs to is read from the add_library lists of
// ROOT/src/<area>/CMakeLists.txt (a file not listed belongs to its area).
//
//   include_rules ROOT                   exit 0 when no include breaks a rule, 1 otherwise
//   include_rules ROOT --expect FILE     exit 0 only when the findings are exactly the lines
//                                        of FILE ("#" lines aside): the rules' own test, and
//                                        the findings a change in flight removes

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Where a file or an include lands: its area (first folder under src/, or "server") and its
// library (brivento_<area> when its CMakeLists.txt lists it in no other).
struct Unit {
    std::string area;
    std::string library;
};

bool IsLogic(const Unit& u) {
    return u.library.size() > 6 && u.library.ends_with("_logic");
}

// The areas whose screens are of one subsystem each.
bool IsScreenArea(const std::string& area) {
    return area == "orderdesk" || area == "registries" || area == "backoffice";
}

// Screens of the three subsystems (their libraries other than the _logic ones).
bool IsScreen(const Unit& u) {
    return IsScreenArea(u.area) && !IsLogic(u);
}

bool IsTables(const Unit& u) {
    return u.library == "brivento_tabelas";
}

// Those that may reach the bot: the bot itself, the chat that tries it, the desk's main.
bool MayReachBot(const Unit& u) {
    return u.area == "bot" || u.area == "app" || u.library == "brivento_botchat";
}

struct Rule {
    const char* text;
    std::function<bool(const Unit& from, const Unit& to)> breaks;
};

const std::vector<Rule>& Rules() {
    static const std::vector<Rule> rules = {
        {"the data server and the desk share no code",
         [](const Unit& f, const Unit& t) { return (f.area == "server") != (t.area == "server"); }},
        {"data reaches no other area",
         [](const Unit& f, const Unit& t) { return f.area == "data" && t.area != "data"; }},
        {"the order core reaches only data",
         [](const Unit& f, const Unit& t) {
             return f.area == "orders" && t.area != "orders" && t.area != "data";
         }},
        {"the messenger reaches no other area",
         [](const Unit& f, const Unit& t) { return f.area == "whatsapp" && t.area != "whatsapp"; }},
        {"the bot reaches no screen, ui or shell",
         [](const Unit& f, const Unit& t) {
             return f.area == "bot" && t.area != "bot" && t.area != "data" && t.area != "orders" &&
                    t.area != "whatsapp";
         }},
        {"ui reaches no bot, no tables and nothing built on it",
         [](const Unit& f, const Unit& t) {
             return f.area == "ui" && t.area != "ui" && (t.area != "data" || IsTables(t));
         }},
        {"the shell reaches no bot and no screen",
         [](const Unit& f, const Unit& t) {
             return f.area == "shell" &&
                    (t.area == "bot" || t.area == "print" || t.area == "app" || IsScreenArea(t.area));
         }},
        // (brivento_qrcode, beside the widgets in ui, draws on Qt Gui only: the printouts' logic uses it.)
        {"a logic library reaches no bot, no widgets of ui or shell, and no screen",
         [](const Unit& f, const Unit& t) {
             return IsLogic(f) &&
                    (t.area == "bot" || t.library == "brivento_ui" || t.area == "shell" || t.area == "app" ||
                     (t.area != f.area && IsScreen(t)) || (t.area == f.area && !IsLogic(t)));
         }},
        {"orderdesk, registries and backoffice reach none of each other's screens",
         [](const Unit& f, const Unit& t) {
             return IsScreenArea(f.area) && IsScreen(t) && f.area != t.area;
         }},
        {"only the bot's own programs, its test chat and the desk's main reach the bot",
         [](const Unit& f, const Unit& t) { return t.area == "bot" && !MayReachBot(f); }},
        {"nothing reaches the desk's main",
         [](const Unit& f, const Unit& t) { return t.area == "app" && f.area != "app"; }},
    };
    return rules;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// "area/stem" -> library, from the add_library( name [STATIC] files... ) lists of each area.
std::map<std::string, std::string> Libraries(const fs::path& src) {
    std::map<std::string, std::string> byStem;
    if (!fs::is_directory(src))
        return byStem;
    static const std::regex addLibrary(R"(add_library\s*\(([^)]*)\))");
    for (const auto& dir : fs::directory_iterator(src)) {
        const fs::path cmake = dir.path() / "CMakeLists.txt";
        if (!dir.is_directory() || !fs::exists(cmake))
            continue;
        const std::string area = dir.path().filename().string();
        std::string text = ReadFile(cmake);
        // Comments out.
        text = std::regex_replace(text, std::regex("#[^\n]*"), "");
        for (std::sregex_iterator it(text.begin(), text.end(), addLibrary), end; it != end; ++it) {
            std::istringstream words((*it)[1].str());
            std::string name, word;
            words >> name;
            while (words >> word) {
                if (word == "STATIC" || word == "SHARED" || word == "OBJECT")
                    continue;
                byStem[area + "/" + fs::path(word).stem().string()] = name;
            }
        }
    }
    return byStem;
}

struct Finding {
    std::string where; // file:line, relative to ROOT
    std::string text;
};

std::vector<Finding> Check(const fs::path& root) {
    const fs::path src = root / "src";
    const auto libraries = Libraries(src);
    std::set<std::string> areas;
    if (fs::is_directory(src))
        for (const auto& dir : fs::directory_iterator(src))
            if (dir.is_directory())
                areas.insert(dir.path().filename().string());

    const auto unitOf = [&](const std::string& area, const std::string& relative) {
        const std::string stem = fs::path(relative).stem().string();
        const auto it = libraries.find(area + "/" + stem);
        return Unit{area, it != libraries.end() ? it->second : "brivento_" + area};
    };

    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Finding> findings;
    for (const char* top : {"src", "server"}) {
        const fs::path base = root / top;
        if (!fs::is_directory(base))
            continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(base)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc"))
                files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string rel = fs::relative(file, root).generic_string();
            const std::string inTop = fs::relative(file, base).generic_string();
            const Unit from = std::string(top) == "server" ? Unit{"server", "server"}
                                                           : unitOf(inTop.substr(0, inTop.find('/')),
                                                                    inTop.substr(inTop.find('/') + 1));
            std::ifstream in(file);
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                std::smatch m;
                if (!std::regex_search(line, m, include))
                    continue;
                const std::string target = m[1].str();
                const auto slash = target.find('/');
                if (slash == std::string::npos)
                    continue; // beside the file
                const std::string first = target.substr(0, slash);
                Unit to;
                if (first == "server")
                    to = Unit{"server", "server"};
                else if (areas.count(first))
                    to = unitOf(first, target.substr(slash + 1));
                else
                    continue; // not one of ours
                for (const Rule& r : Rules())
                    if (r.breaks(from, to))
                        findings.push_back(
                            {rel + ":" + std::to_string(n), std::string(r.text) + " (" + target + ")"});
            }
        }
    }
    return findings;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--expect")) {
        std::cerr << "usage: include_rules ROOT [--expect FILE]\n";
        return 2;
    }
    const std::vector<Finding> findings = Check(argv[1]);
    for (const Finding& f : findings)
        std::cout << f.where << ": " << f.text << "\n";
    if (argc == 2) {
        if (findings.empty())
            std::cout << "include rules: no include breaks a rule\n";
        return findings.empty() ? 0 : 1;
    }
    std::set<std::string> expected, found;
    std::ifstream in(argv[3]);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            expected.insert(line);
    for (const Finding& f : findings)
        found.insert(f.where + ": " + f.text);
    bool ok = true;
    for (const std::string& e : expected)
        if (!found.count(e)) {
            std::cout << "expected, not found: " << e << "\n";
            ok = false;
        }
    for (const std::string& f : found)
        if (!expected.count(f)) {
            std::cout << "found, not expected: " << f << "\n";
            ok = false;
        }
    return ok ? 0 : 1;
}
