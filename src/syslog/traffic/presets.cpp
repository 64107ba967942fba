#include "syslog/traffic/presets.h"

#include <algorithm>

namespace pulsegram {
namespace {

// An application's JSON log line over syslog, as structured loggers write it (one object, the
// keys that Elastic's and Splunk's JSON sources expect), behind an RFC 3164 tag so that relays
// do not take the object's first key for one.
constexpr std::string_view kJson =
    R"(# An application's JSON log line, as structured loggers write one object a line: a time stamp in
# UTC, the level, the service, a trace and span id, and the request it served. With --sequence
# the kit's mark is the value of "pg_mark".
facility = local0
hostname = app-${int:01..12}
app-name = ${choice:checkout*3,payments*2,inventory,auth*2,search}
procid = ${int:1000..64000}

[variant 80]
severity = info
body = {"@timestamp":"${utc:rfc3339-ms}","level":"info","trace_id":"${hex:32}","span_id":"${hex:16}","user":"${word:users}","client_ip":"${ipv4:10.0.0.0/8*3,198.51.100.0/24,203.0.113.0/24}","method":"${choice:GET*12,POST*5,PUT,DELETE}","path":"/api/v1/${choice:orders,carts,items,users,sessions}/${int:1..99999}","status":${choice:200*40,201*5,204*3,304*2},"duration_ms":${int:1..450},"msg":"request completed"${if-sequence:,"pg_mark":"${mark}"}}

[variant 15]
severity = warning
body = {"@timestamp":"${utc:rfc3339-ms}","level":"warn","trace_id":"${hex:32}","span_id":"${hex:16}","user":"${word:users}","client_ip":"${ipv4:10.0.0.0/8*3,198.51.100.0/24,203.0.113.0/24}","method":"${choice:GET*3,POST*2}","path":"/api/v1/${choice:orders,carts,items,users,sessions}/${int:1..99999}","status":${choice:400*5,401*3,403*2,404*6,429*2},"duration_ms":${int:1..90},"msg":"${choice:validation failed,unauthorized,rate limited,not found}"${if-sequence:,"pg_mark":"${mark}"}}

[variant 5]
severity = err
body = {"@timestamp":"${utc:rfc3339-ms}","level":"error","trace_id":"${hex:32}","span_id":"${hex:16}","user":"${word:users}","client_ip":"${ipv4:10.0.0.0/8}","method":"${choice:GET,POST}","path":"/api/v1/${choice:orders,payments,items}/${int:1..99999}","status":${choice:500*5,502*2,503*3,504},"duration_ms":${int:100..30000},"msg":"${choice:upstream timed out,database connection refused,unhandled exception}"${if-sequence:,"pg_mark":"${mark}"}}
)";

// logfmt-style key=value pairs, as Go and Ruby services and many appliances write them.
constexpr std::string_view kKeyValue =
    R"(# key=value pairs in the way logfmt writes them: a value with a space or a quote in quotes.
# With --sequence the kit's mark is the value of pg_mark.
facility = local1
hostname = svc-${int:01..20}
app-name = ${choice:gateway*3,worker*2,scheduler}

[variant 85]
severity = info
body = ts=${utc:rfc3339-ms} level=info user=${word:users} src=${ipv4:10.0.0.0/8} action=${choice:login*5,logout*3,read*20,write*6,delete} result=success duration=${int:1..900}ms bytes=${int:0..65536} msg="${choice:request served,job done,cache hit*3,cache miss}"${if-sequence: pg_mark=${mark}}

[variant 15]
severity = warning
body = ts=${utc:rfc3339-ms} level=warn user=${word:users} src=${ipv4:10.0.0.0/8,198.51.100.0/24} action=${choice:login*5,read,write} result=failure reason="${choice:bad password*5,account locked,token expired*2,permission denied*2}" duration=${int:1..90}ms${if-sequence: pg_mark=${mark}}
)";

constexpr Preset kPresets[] = {
    {"json", "an application's JSON log line (time, level, trace, request, status)", kJson},
    {"kv", "logfmt-style key=value pairs of a service (user, source, action, result)", kKeyValue},
};

}  // namespace

std::span<const Preset> Presets() { return kPresets; }

const Preset* FindPreset(std::string_view name) {
    const auto found = std::find_if(std::begin(kPresets), std::end(kPresets),
                                    [&](const Preset& preset) { return preset.name == name; });
    return found == std::end(kPresets) ? nullptr : found;
}

}  // namespace pulsegram
