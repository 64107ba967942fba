#include "syslog/traffic/dictionaries.h"

#include <algorithm>
#include <set>

namespace pulsegram {
namespace {

const std::vector<std::string> kEnglish = {
    "account", "action",   "address", "agent",    "alarm",   "answer",   "apple",    "archive", "area",     "arrow",
    "audit",   "autumn",   "backup",  "balance",  "bank",    "basket",   "battery",  "beacon",  "bell",     "bicycle",
    "bird",    "blanket",  "board",   "boat",     "bottle",  "branch",   "bread",    "bridge",  "bright",   "bucket",
    "budget",  "buffer",   "button",  "cable",    "camera",  "candle",   "canvas",   "capital", "carbon",   "castle",
    "channel", "chapter",  "circle",  "cloud",    "cluster", "coffee",   "column",   "comet",   "copper",   "corner",
    "cotton",  "counter",  "crystal", "current",  "curtain", "cycle",    "dance",    "danger",  "delta",    "desert",
    "desk",    "device",   "diamond", "digit",    "dinner",  "doctor",   "domain",   "dragon",  "drawer",   "dream",
    "driver",  "eagle",    "echo",    "editor",   "effect",  "electric", "engine",   "evening", "export",   "fabric",
    "falcon",  "feather",  "fence",   "field",    "filter",  "finger",   "forest",   "fortune", "fountain", "frame",
    "galaxy",  "garden",   "gateway", "glacier",  "glass",   "golden",   "granite",  "gravity", "guitar",   "hammer",
    "harbor",  "harvest",  "helmet",  "honey",    "horizon", "hunter",   "island",   "jacket",  "jungle",   "kernel",
    "kettle",  "keyboard", "kingdom", "ladder",   "lantern", "laptop",   "legend",   "lemon",   "letter",   "library",
    "light",   "lizard",   "locker",  "magnet",   "mango",   "marble",   "market",   "meadow",  "memory",   "mirror",
    "module",  "monitor",  "morning", "mountain", "needle",  "network",  "number",   "ocean",   "office",   "orange",
    "orbit",   "packet",   "paper",   "parrot",   "pebble",  "pencil",   "pepper",   "piano",   "pillow",   "planet",
    "pocket",  "portal",   "prism",   "puzzle",   "quartz",  "rabbit",   "radar",    "rainbow", "record",   "render",
    "ribbon",  "river",    "rocket",  "router",   "saddle",  "sample",   "schedule", "season",  "server",   "shadow",
    "signal",  "silver",   "socket",  "spider",   "spring",  "square",   "station",  "stone",   "storage",  "summer",
    "sunset",  "switch",   "symbol",  "system",   "table",   "ticket",   "timber",   "token",   "tower",    "traffic",
    "travel",  "tunnel",   "turtle",  "update",   "valley",  "velvet",   "vector",   "village", "violet",   "voyage",
    "wallet",  "window",   "winter",  "wizard",   "yellow",  "zebra",
};

const std::vector<std::string> kFirstNames = {
    "james",  "mary",    "john",    "patricia", "robert",  "jennifer", "michael", "linda",  "william", "elizabeth",
    "david",  "barbara", "richard", "susan",    "joseph",  "jessica",  "thomas",  "sarah",  "charles", "karen",
    "daniel", "nancy",   "matthew", "lisa",     "anthony", "betty",    "mark",    "sandra", "steven",  "ashley",
    "paul",   "emily",   "andrew",  "donna",    "kevin",   "michelle", "brian",   "carol",  "george",  "amanda",
    "olivia", "noah",    "emma",    "liam",     "sophia",  "lucas",    "mia",     "ethan",  "isabel",  "hiroshi",
    "yuki",   "wei",     "mei",     "arjun",    "priya",   "omar",     "fatima",  "ivan",   "olga",    "pierre",
    "ingrid", "lars",    "zoe",     "quentin",
};

const std::vector<std::string> kLastNames = {
    "smith",     "johnson",  "williams",  "brown",   "jones",    "garcia",   "miller",   "davis",
    "rodriguez", "martinez", "hernandez", "lopez",   "gonzalez", "wilson",   "anderson", "thomas",
    "taylor",    "moore",    "jackson",   "martin",  "lee",      "perez",    "thompson", "white",
    "harris",    "sanchez",  "clark",     "ramirez", "lewis",    "robinson", "walker",   "young",
    "allen",     "king",     "wright",    "scott",   "torres",   "nguyen",   "hill",     "flores",
    "green",     "adams",    "nelson",    "baker",   "hall",     "rivera",   "campbell", "mitchell",
    "carter",    "roberts",  "tanaka",    "suzuki",  "wang",     "chen",     "patel",    "sharma",
    "haddad",    "petrov",   "ivanova",   "dubois",  "larsen",   "novak",    "kowalski", "schmidt",
};

// Login names as directories make them: the first name's initial and the last name, and the
// accounts that every network has.
std::vector<std::string> MakeUsers() {
    std::set<std::string> names;
    for (const std::string& first : kFirstNames)
        for (const std::string& last : kLastNames) names.insert(first.substr(0, 1) + last);
    std::vector<std::string> users(names.begin(), names.end());
    for (const char* account : {"admin", "administrator", "root", "backup", "deploy", "jenkins", "svc-backup",
                                "svc-sql", "svc-web", "guest", "oracle", "postgres", "ubuntu", "test"})
        users.emplace_back(account);
    return users;
}

const std::vector<std::string> kUsers = MakeUsers();

const std::vector<std::string> kCountries = {
    "United States", "Germany", "France",      "United Kingdom", "Netherlands", "Japan",     "China",
    "India",         "Brazil",  "Canada",      "Australia",      "Russia",      "Singapore", "Ireland",
    "Sweden",        "Poland",  "South Korea", "Mexico",         "Spain",       "Italy",     "Reserved",
};

const std::vector<std::string> kUserAgents = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 "
    "Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 "
    "Safari/537.36 Edg/131.0.0.0",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:133.0) Gecko/20100101 Firefox/133.0",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.1 "
    "Safari/605.1.15",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 "
    "Safari/537.36",
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36",
    "Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 18_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.1 Mobile/15E148 Safari/604.1",
    "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Mobile "
    "Safari/537.36",
    "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
    "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)",
    "curl/8.5.0",
    "Wget/1.21.4",
    "python-requests/2.32.3",
    "Go-http-client/2.0",
    "kube-probe/1.31",
};

const Dictionary kDictionaries[] = {
    {"english", "common English words", kEnglish},
    {"users", "login names such as jsmith, and admin, root, svc-backup", kUsers},
    {"first-names", "first names in lower case", kFirstNames},
    {"last-names", "last names in lower case", kLastNames},
    {"countries", "country names as firewalls write them, and Reserved", kCountries},
    {"user-agents", "browsers, crawlers and command-line clients as web servers log them", kUserAgents},
};

}  // namespace

std::span<const Dictionary> Dictionaries() { return kDictionaries; }

const Dictionary* FindDictionary(std::string_view name) {
    const auto found = std::find_if(std::begin(kDictionaries), std::end(kDictionaries),
                                    [&](const Dictionary& dictionary) { return dictionary.name == name; });
    return found == std::end(kDictionaries) ? nullptr : found;
}

}  // namespace pulsegram
