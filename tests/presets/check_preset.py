#!/usr/bin/env python3
"""Reads the messages of one pulsegram-send preset and checks each against the rules of its format,
written here from the formats' public descriptions and knowing nothing of the generator: CEF's and
LEEF's headers, escapes and attributes, JSON through Python's json, PAN-OS's CSV through Python's
csv with PAN-OS 9.1's column count, FortiOS's and logfmt's key=value pairs, and the documented
lines of Apache, OpenSSH, the ASA and Snare as regular expressions. It also checks the syslog
header against what the body says (facility, severity, host, tag), that the fields that vary on a
real device vary and those that do not stay, and where the kit's mark stands.

  check_preset.py PRESET wire|rsyslog numbered|unnumbered FILE

wire: FILE is pulsegram-send --dry-run's output, one message a line with C escapes.
rsyslog: FILE is an rsyslogd's lines facility|severity|hostname|time|syslogtag|msg.
Exits 0 when every message passes, 1 with the faults on standard output otherwise."""

import csv
import json
import re
import sys
from collections import defaultdict

SEVERITIES = ["emerg", "alert", "crit", "err", "warning", "notice", "info", "debug"]
FACILITIES = {"user": 1, "auth": 4, "authpriv": 10, **{f"local{n}": 16 + n for n in range(8)}}
MARK = r"pg:[0-9a-f]{8}:[0-9]+:[0-9]+:[0-9]{16}"
IPV4 = r"(?:(?:25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])\.){3}(?:25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])"
IPV6 = r"[0-9a-f:]*:[0-9a-f:]+"
PORT = r"(?:6553[0-5]|655[0-2][0-9]|65[0-4][0-9]{2}|6[0-4][0-9]{3}|[1-5]?[0-9]{1,4})"


class Fault(Exception):
    pass


def require(condition, why):
    if not condition:
        raise Fault(why)


def unescape_c(line):
    out, i = bytearray(), 0
    named = {"\\": 0x5C, "a": 7, "b": 8, "t": 9, "n": 10, "v": 11, "f": 12, "r": 13}
    raw = line.encode("latin-1")
    while i < len(raw):
        if raw[i] != 0x5C:
            out.append(raw[i])
            i += 1
        elif chr(raw[i + 1]) in named:
            out.append(named[chr(raw[i + 1])])
            i += 2
        else:
            out.append(int(raw[i + 1:i + 4], 8))
            i += 4
    return bytes(out)


# -- CEF: ArcSight's "Implementing ArcSight CEF": CEF:Version|Device Vendor|Device Product|Device
# Version|Device Event Class ID|Name|Severity|Extension; | and \ escaped in the header, = and \ in
# extension values (and \n, \r for line breaks), keys from the extension dictionary or custom ones
# with their labels.
CEF_KEYS = {"act", "app", "cat", "cnt", "dhost", "dpt", "dst", "duser", "dvc", "dvchost", "end", "externalId",
            "fname", "fsize", "fileHash", "filePath", "in", "msg", "out", "outcome", "proto", "reason", "request",
            "requestClientApplication", "requestMethod", "rt", "shost", "spt", "src", "start", "suser",
            "deviceExternalId", "deviceInboundInterface", "deviceOutboundInterface", "deviceFacility"}
CEF_CUSTOM = re.compile(r"(cs[1-6]|cn[1-3]|cfp[1-4]|flexString[12])(Label)?")


def cef(body, fields):
    require(body.startswith("CEF:"), "no CEF: at the start of the body")
    header, i, current = [], 0, ""
    while len(header) < 7:
        require(i < len(body), "the header has %d of its 8 fields" % (len(header) + 1))
        c = body[i]
        if c == "\\":
            require(i + 1 < len(body) and body[i + 1] in "|\\", "header escape \\%s" % body[i + 1:i + 2])
            current += body[i + 1]
            i += 2
        elif c == "|":
            header.append(current)
            current, i = "", i + 1
        else:
            require(c not in "\r\n", "a line break in the header")
            current += c
            i += 1
    version, vendor, product, device_version, signature, name, severity = header
    require(version == "CEF:0", "version " + version)
    require(re.fullmatch(r"[0-9]|10", severity), "severity " + severity)
    extension = parse_cef_extension(body[i:])
    for key in extension:
        custom = CEF_CUSTOM.fullmatch(key)
        require(key in CEF_KEYS or custom, "key %s is in no CEF dictionary" % key)
        if custom and not custom.group(2):
            require(key + "Label" in extension, "custom %s without its label" % key)
    fields.update(vendor=vendor, product=product, version=device_version, signature=signature, name=name,
                  **{"ext." + key: value for key, value in extension.items()})
    severity = int(severity)
    expected = "info" if severity <= 3 else "warning" if severity <= 6 else "err" if severity <= 8 else "crit"
    mark = extension.get("cs6") if extension.get("cs6Label") == "pulsegramMark" else None
    return expected, mark


def parse_cef_extension(text):
    # Every unescaped = ends a key, which starts the extension or follows a space; a value runs to
    # the space before the next key.
    equals = [i for i, c in enumerate(text) if c == "=" and not escaped(text, i)]
    pairs, starts = [], []
    for at in equals:
        key_start = at
        while key_start > 0 and (text[key_start - 1].isalnum() or text[key_start - 1] in "_."):
            key_start -= 1
        require(key_start < at and (key_start == 0 or text[key_start - 1] == " "),
                "an unescaped = inside a value: ..." + text[max(0, at - 20):at + 10])
        starts.append((key_start, at))
    extension = {}
    for n, (key_start, at) in enumerate(starts):
        end = starts[n + 1][0] - 1 if n + 1 < len(starts) else len(text)
        key, value = text[key_start:at], text[at + 1:end]
        require(key not in extension, "key %s twice" % key)
        for j, c in enumerate(value):
            if c == "\\" and not escaped(value, j):
                require(j + 1 < len(value) and value[j + 1] in "\\=nr", "value escape in %s=%s" % (key, value))
            require(c not in "\r\n", "a line break in %s" % key)
        extension[key] = value
    require(extension or not text.strip(), "an extension without key=value pairs")
    return extension


def escaped(text, at):
    backslashes = 0
    while at - backslashes - 1 >= 0 and text[at - backslashes - 1] == "\\":
        backslashes += 1
    return backslashes % 2 == 1


# -- LEEF 1.0: IBM's "LEEF event components": LEEF:1.0|Vendor|Product|Version|EventID| then
# key=value attributes separated by tabs; devTime written in devTimeFormat; sev 1-10.
LEEF_TIME_FORMATS = {"yyyy-MM-dd'T'HH:mm:ss.SSSZ": r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4}",
                     "MMM dd yyyy HH:mm:ss": r"[A-Z][a-z]{2} \d\d \d{4} \d\d:\d\d:\d\d"}


def leef(body, fields):
    parts = body.split("|", 5)
    require(len(parts) == 6 and parts[0] == "LEEF:1.0", "not a LEEF 1.0 header of five fields")
    _, vendor, product, version, event_id, attributes = parts
    require(all(part and "\t" not in part for part in parts[1:5]), "an empty or tabbed header field")
    values = {}
    for attribute in attributes.split("\t"):
        key, equals, value = attribute.partition("=")
        require(equals and re.fullmatch(r"[A-Za-z][A-Za-z0-9_]*", key), "attribute %r is no key=value" % attribute)
        require(key not in values, "attribute %s twice" % key)
        require("\n" not in value and "\r" not in value, "a line break in " + key)
        values[key] = value
    time_format = values.get("devTimeFormat")
    require(time_format in LEEF_TIME_FORMATS, "devTimeFormat %r" % time_format)
    require(re.fullmatch(LEEF_TIME_FORMATS[time_format], values.get("devTime", "")), "devTime %r" % values.get("devTime"))
    require(re.fullmatch(r"[1-9]|10", values.get("sev", "")), "sev %r" % values.get("sev"))
    for key in ("src", "dst"):
        if key in values:
            require(re.fullmatch(IPV4, values[key]), key + " " + values[key])
    for key in ("srcPort", "dstPort"):
        if key in values:
            require(re.fullmatch(PORT, values[key]), key + " " + values[key])
    fields.update(vendor=vendor, product=product, version=version, event=event_id,
                  **{"attr." + key: value for key, value in values.items()})
    sev = int(values["sev"])
    return ("info" if sev <= 3 else "warning" if sev <= 6 else "err"), values.get("pulsegramMark")


def json_object(body, fields):
    try:
        record = json.loads(body)
    except ValueError as error:
        raise Fault("not JSON: %s" % error)
    require(isinstance(record, dict), "not an object")
    level = {"info": "info", "warn": "warning", "error": "err"}.get(record.get("level"))
    require(level, "level %r" % record.get("level"))
    require(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", record.get("@timestamp", "")), "@timestamp")
    status = record.get("status")
    require(isinstance(status, int), "status %r" % status)
    require((status < 400) == (level == "info") and (status >= 500) == (level == "err"), "status %d at %s" % (status, level))
    fields.update({"json." + key: str(value) for key, value in record.items()})
    return level, record.get("pg_mark")


# logfmt: key=value separated by spaces, a value with a space or a quote in double quotes.
LOGFMT = re.compile(r'([A-Za-z_][A-Za-z0-9_.]*)=("(?:[^"\\]|\\.)*"|[^\s"=]*)(?: |$)')


def key_values(body, pair=LOGFMT):
    values, at = {}, 0
    while at < len(body):
        match = pair.match(body, at)
        require(match, "no key=value at: " + body[at:at + 40])
        key, value = match.group(1), match.group(2)
        require(key not in values, "key %s twice" % key)
        values[key] = value
        at = match.end()
    return values


def kv(body, fields):
    values = key_values(body)
    level = {"info": "info", "warn": "warning"}.get(values.get("level"))
    require(level, "level %r" % values.get("level"))
    require((values.get("result") == "success") == (level == "info"), "result at " + level)
    fields.update({"kv." + key: value for key, value in values.items()})
    return level, values.get("pg_mark")


# FortiOS Log Message Reference: key=value, string values in double quotes, numbers and
# addresses bare; the logid's level.
FORTIOS_LEVELS = {"0000000013": "notice", "0001000014": "notice", "0100032001": "information", "0100032002": "alert"}
FORTIOS_BARE = re.compile(r"(?:\d+|" + IPV4 + ")")


def fortigate(body, fields):
    values = key_values(body, re.compile(r'([a-z_]+)=("[^"]*"|[^\s"]+)(?: |$)'))
    for key in ("date", "time", "devname", "devid", "eventtime", "tz", "logid", "type", "subtype", "level", "vd"):
        require(key in values, "no " + key)
    order = list(values)
    require(order[:11] == ["date", "time", "devname", "devid", "eventtime", "tz", "logid", "type", "subtype",
                           "level", "vd"], "the leading keys out of order: %s" % order[:11])
    require(re.fullmatch(r"\d{4}-\d\d-\d\d", values["date"]) and re.fullmatch(r"\d\d:\d\d:\d\d", values["time"]),
            "date or time")
    require(re.fullmatch(r"\d{19}", values["eventtime"]), "eventtime in nanoseconds")
    quoted = {"devname", "devid", "tz", "logid", "type", "subtype", "level", "vd", "srcintf", "srcintfrole",
              "dstintf", "dstintfrole", "srccountry", "dstcountry", "action", "policytype", "poluuid",
              "policyname", "service", "trandisp", "appcat", "app", "crlevel", "logdesc", "sn", "user", "ui",
              "method", "status", "reason", "profile", "msg", "pgmark"}
    numbers = {"srcip", "srcport", "dstip", "dstport", "sessionid", "proto", "policyid", "transip", "transport",
               "duration", "eventtime", "sentbyte", "rcvdbyte", "sentpkt", "rcvdpkt", "crscore", "craction"}
    for key, value in values.items():
        if key in ("date", "time"):
            continue
        require(key in quoted or key in numbers, "key %s is not of FortiOS's traffic or event logs" % key)
        if key in quoted:
            require(value.startswith('"') and value.endswith('"'), "%s=%s is a string, not quoted" % (key, value))
        else:
            require(FORTIOS_BARE.fullmatch(value), "%s=%s is a number or address, quoted or not one" % (key, value))
    strip = {key: value.strip('"') for key, value in values.items()}
    require(FORTIOS_LEVELS.get(strip["logid"]) == strip["level"], "logid %s at level %s" % (strip["logid"], strip["level"]))
    if strip.get("action") == "deny":
        require(strip.get("sentbyte", "0") == "0" and strip.get("rcvdbyte", "0") == "0", "a deny with bytes")
    require(re.fullmatch(r"FG200FT922\d{6}", strip["devid"]), "devid " + strip["devid"])
    fields["names_host"] = strip["devname"]
    fields.update({"fgt." + key: value for key, value in strip.items()})
    return {"information": "info"}.get(strip["level"], strip["level"]), strip.get("pgmark")


# Apache's combined format: %h %l %u %t "%r" %>s %b "%{Referer}i" "%{User-agent}i"; in the quoted
# fields a quote or backslash is escaped with a backslash.
QUOTED = r'"((?:[^"\\]|\\["\\]|\\x[0-9a-f]{2})*)"'
APACHE = re.compile(r"(" + IPV4 + "|" + IPV6 + r") (\S+) (\S+) \[(\d\d/[A-Z][a-z]{2}/\d{4}:\d\d:\d\d:\d\d [+-]\d{4})\] "
                    + QUOTED + r" (\d{3}) (\d+|-) " + QUOTED + " " + QUOTED)
REQUEST = re.compile(r"([A-Z]+) (/[^ ?]*)(?:\?(\S*))? HTTP/(1\.0|1\.1|2\.0)")


def apache(body, fields):
    match = APACHE.fullmatch(body)
    require(match, "not Apache's combined format")
    host, ident, user, when, request, status, size, referer, agent = match.groups()
    parts = REQUEST.fullmatch(request)
    require(parts, "request line " + request)
    require(status not in ("304", "204") or size == "-", "a %s with a body" % status)
    query = dict(item.partition("=")[::2] for item in (parts.group(3) or "").split("&") if item)
    mark = query.get("pg")
    if mark is not None:
        require((parts.group(3) or "").endswith("pg=" + mark), "pg is not the last query parameter")
    fields.update(client=host, ident=ident, user=user, method=parts.group(1), path=parts.group(2), status=status,
                  size=size, referer=referer, agent=agent)
    return "info", mark


# OpenSSH's lines to auth and PAM's to authpriv, as sshd logs them.
SSH_ADDRESS = "(" + IPV4 + ")"
SSHD_LINES = [
    (r"Invalid user (\S+) from {a} port {p}", "auth", "info"),
    (r"Failed password for (?:invalid user )?(\S+) from {a} port {p} ssh2", "auth", "info"),
    (r"Connection closed by (?:invalid user |authenticating user )?(\S+ )?{a} port {p} \[preauth\]", "auth", "info"),
    (r"Received disconnect from {a} port {p}:11: [^\[\]]+ \[preauth\]", "auth", "info"),
    (r"Disconnected from (?:invalid user |user )(\S+) {a} port {p}( \[preauth\])?", "auth", "info"),
    (r"pam_unix\(sshd:auth\): authentication failure; logname= uid=0 euid=0 tty=ssh ruser= rhost={a}  user=(\S+)",
     "authpriv", "notice"),
    (r"error: maximum authentication attempts exceeded for (?:invalid user )?(\S+) from {a} port {p} ssh2 \[preauth\]",
     "auth", "err"),
    (r"Disconnecting authenticating user (\S+) {a} port {p}: Too many authentication failures \[preauth\]", "auth", "info"),
    (r"Accepted publickey for (\S+) from {a} port {p} ssh2: (?:RSA|ECDSA|ED25519) SHA256:[A-Za-z0-9+/]{{43}}", "auth",
     "info"),
    (r"Accepted password for (\S+) from {a} port {p} ssh2", "auth", "info"),
    (r"pam_unix\(sshd:session\): session opened for user (\S+)\(uid=\d+\) by \(uid=0\)", "authpriv", "info"),
    (r"pam_unix\(sshd:session\): session closed for user (\S+)", "authpriv", "info"),
]
SSHD = [(re.compile(line.format(a=SSH_ADDRESS, p="(" + PORT + ")") + "(?: (" + MARK + "))?"), facility, severity)
        for line, facility, severity in SSHD_LINES]


def trailing_mark(patterns, body, fields, what):
    for pattern, facility, severity in patterns:
        match = pattern.fullmatch(body)
        if match:
            fields.update(line=pattern.pattern[:30], facility=facility,
                          **{"group%d" % n: value for n, value in enumerate(match.groups()[:-1]) if value})
            return severity, match.groups()[-1]
    raise Fault("not a line " + what + " writes")


def sshd(body, fields):
    return trailing_mark(SSHD, body, fields, "sshd")


# The ASA's syslog messages guide: %ASA-level-number: text, the message's own text.
ADDR_PORT = "(" + IPV4 + ")/(" + PORT + ")"
DURATION = r"\d+:\d\d:\d\d"
ASA_LINES = [
    r"%ASA-6-302013: Built (?:inbound|outbound) TCP connection (\d+) for (\w+):{ap} \({ap}\) to (\w+):{ap} \({ap}\)",
    r"%ASA-6-302014: Teardown TCP connection (\d+) for (\w+):{ap} to (\w+):{ap} duration {d} bytes (\d+) "
    r"(TCP FINs|TCP Reset-I|TCP Reset-O|Idle Timeout|Conn-timeout|SYN Timeout)",
    r"%ASA-6-302015: Built (?:inbound|outbound) UDP connection (\d+) for (\w+):{ap} \({ap}\) to (\w+):{ap} \({ap}\)",
    r"%ASA-6-302016: Teardown UDP connection (\d+) for (\w+):{ap} to (\w+):{ap} duration {d} bytes (\d+)",
    r"%ASA-4-106023: Deny (tcp|udp) src (\w+):{ap} dst (\w+):{ap} by access-group \"[\w-]+\" \[0x[0-9a-f]{{8}}, 0x[0-9a-f]+\]",
    r"%ASA-4-106023: Deny icmp src (\w+):({a}) dst (\w+):({a}) \(type \d+, code \d+\) by access-group \"[\w-]+\" "
    r"\[0x[0-9a-f]{{8}}, 0x[0-9a-f]+\]",
    r"%ASA-6-305011: Built dynamic (TCP|UDP) translation from (\w+):{ap} to (\w+):{ap}",
    r"%ASA-6-305012: Teardown dynamic (TCP|UDP) translation from (\w+):{ap} to (\w+):{ap} duration {d}",
    r"%ASA-6-106015: Deny TCP \(no connection\) from {ap} to {ap} flags ((?:[A-Z]{{3}} ?)+) on interface (\w+)",
    r"%ASA-2-106001: Inbound TCP connection denied from {ap} to {ap} flags SYN on interface (\w+)",
    r"%ASA-6-113004: AAA user authentication Successful : server = ({a}) : user = (\S+)",
    r"%ASA-6-113015: AAA user authentication Rejected : reason = ([^:]+) : server = ({a}) : user = (\S+) : user IP = ({a})",
    r"%ASA-6-605005: Login permitted from {ap} to (\w+):({a})/(ssh|https|telnet) for user \"(\S+)\"",
    r"%ASA-5-111008: User '(\S+)' executed the '([^']+)' command\.",
]
ASA = [(re.compile(line.format(ap=ADDR_PORT, a=IPV4, d=DURATION) + "(?: (" + MARK + "))?"), "local4",
        SEVERITIES[int(line[5])]) for line in ASA_LINES]


def cisco_asa(body, fields):
    severity, mark = trailing_mark(ASA, body, fields, "the ASA")
    fields["message"] = body[:14]
    if body.startswith(("%ASA-6-302013", "%ASA-6-302015")):
        # The outside side is not translated: it shows its own address as the mapped one.
        groups = ASA[0 if "302013" in body else 2][0].fullmatch(body).groups()
        require(groups[1] == "outside" and groups[2:4] == groups[4:6], "the outside's mapped address is not its own")
    if " bytes 0 " in body or body.endswith(" bytes 0"):
        require("SYN Timeout" in body or "302016" in body, "a torn-down connection of no bytes that was not a SYN timeout")
    return severity, mark


# PAN-OS 9.1's "Traffic Log Fields": 75 comma-separated fields, quoted as CSV where a value holds a
# comma or a quote.
PAN_COLUMNS = 75
PAN_TIME = r"\d{4}/\d\d/\d\d \d\d:\d\d:\d\d"


def pan_traffic(body, fields):
    rows = list(csv.reader([body], strict=True))
    require(len(rows) == 1, "not one CSV record")
    row = rows[0]
    require(len(row) == PAN_COLUMNS, "%d columns, not PAN-OS 9.1's %d" % (len(row), PAN_COLUMNS))
    require(row[0] == "1" and row[3] == "TRAFFIC", "not a TRAFFIC log")
    require(row[4] in ("start", "end", "drop", "deny"), "subtype " + row[4])
    for at in (1, 6, 35):
        require(re.fullmatch(PAN_TIME, row[at]), "time in column %d: %s" % (at + 1, row[at]))
    for at in (7, 8, 9, 10):
        require(re.fullmatch(IPV4, row[at]), "address in column %d: %s" % (at + 1, row[at]))
    for at in (24, 25, 26, 27):
        require(re.fullmatch(PORT, row[at]), "port in column %d: %s" % (at + 1, row[at]))
    require(row[29] in ("tcp", "udp", "icmp"), "protocol " + row[29])
    numbers = [int(row[at]) for at in (31, 32, 33, 34, 44, 45)]
    require(numbers[0] == numbers[1] + numbers[2], "Bytes is not Bytes Sent + Bytes Received")
    require(numbers[3] == numbers[4] + numbers[5], "Packets is not Packets Sent + Packets Received")
    if row[30] != "allow":
        require(numbers[2] == 0, "a %s with bytes received" % row[30])
    require(re.fullmatch(r"0128010\d{5}", row[2]), "serial " + row[2])
    fields["names_host"] = row[52]
    names = ["receive", "serial", "type", "subtype", "config", "generated", "src", "dst", "natsrc", "natdst", "rule",
             "srcuser", "dstuser", "app", "vsys", "from", "to", "inif", "outif", "logaction", "time22", "session",
             "repeat", "sport", "dport", "natsport", "natdport", "flags", "proto", "action", "bytes", "sent", "received",
             "packets", "start", "elapsed", "category"]
    fields.update({name: row[n + 1] for n, name in enumerate(names)})
    fields.update(dstloc=row[42], device=row[52], ruleuuid=row[65])
    return "info", row[57] or None


# Snare's MSWinEventLog layout: fields separated by tabs.
SNARE_EVENTS = {"4624": ("Success Audit", "Logon", "An account was successfully logged on."),
                "4625": ("Failure Audit", "Logon", "An account failed to log on."),
                "4634": ("Success Audit", "Logoff", "An account was logged off."),
                "4672": ("Success Audit", "Special Logon", "Special privileges assigned to new logon."),
                "4688": ("Success Audit", "Process Creation", "A new process has been created."),
                "4740": ("Success Audit", "User Account Management", "A user account was locked out.")}


def windows_security(body, fields):
    parts = body.split("\t")
    require(len(parts) in (15, 16), "%d tab-separated fields, not Snare's 15 and an optional one" % len(parts))
    (kind, criticality, log, counter, when, event_id, source, user, sid_type, audit, computer, category, data,
     text, record) = parts[:15]
    require(kind == "MSWinEventLog" and log == "Security", "not a Security event of Snare's")
    require(re.fullmatch(r"[0-4]", criticality) and counter.isdigit() and record.isdigit(), "criticality or counters")
    require(re.fullmatch(r"[A-Z][a-z]{2} [A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d \d{4}", when), "time " + when)
    require(source == "Microsoft-Windows-Security-Auditing", "source " + source)
    require(event_id in SNARE_EVENTS, "event " + event_id)
    expected_audit, expected_category, opening = SNARE_EVENTS[event_id]
    require((audit, category) == (expected_audit, expected_category), "event %s as %s, %s" % (event_id, audit, category))
    require(text.startswith(opening + " "), "event %s's text: %s" % (event_id, text[:50]))
    require(data == "" and "\n" not in text and "\r" not in text, "data string or a line break")
    if user != "N/A":
        require(re.fullmatch(r"[A-Z]+\\[\w.$-]+", user), "user " + user)
        require("Account Name: " + user.split("\\")[1] + " " in text + " ", "the text names another user than " + user)
    mark = None
    if len(parts) == 16:
        key, _, mark = parts[15].partition("=")
        require(key == "PulsegramMark", "optional field " + parts[15])
    fields["names_host"] = computer.split(".")[0]
    fields.update(event=event_id, user=user, computer=computer, counter=counter, record=record, audit=audit,
                  logon_id=(re.search(r"Logon ID: (0x[0-9A-F]+)", text) or [None, None])[1])
    severity = "warning" if audit == "Failure Audit" else "notice" if event_id == "4740" else "info"
    return severity, mark


def expected_facility(preset, fields):
    return {"sshd": fields.get("facility"), "windows-security": "user"}.get(preset, PRESETS[preset][1])


# For each preset: its checker, facility, header host, what its tag must be, and the fields that
# vary (each with the fewest distinct values in 1,000 messages) and those that do not.
PRESETS = {
    "cef": (cef, "local5", r"gw-\d\d", None,
            {"ext.src": 300, "ext.dst": 200, "ext.spt": 300, "ext.externalId": 300, "ext.suser": 100, "ext.in": 200,
             "signature": 5, "host": 12},
            ["vendor", "product", "version"]),
    "leef": (leef, "local3", r"proxy-\d\d", None,
             {"attr.src": 300, "attr.srcPort": 300, "attr.usrName": 100, "attr.dstBytes": 200, "event": 4, "host": 5},
             ["vendor", "product", "version", "attr.devTimeFormat"]),
    "json": (json_object, "local0", r"app-\d\d", r"(checkout|payments|inventory|auth|search)\[\d+\]:",
             {"json.trace_id": 990, "json.client_ip": 300, "json.user": 100, "json.status": 8, "host": 10, "tag": 200},
             []),
    "kv": (kv, "local1", r"svc-\d\d", r"(gateway|worker|scheduler):",
           {"kv.user": 100, "kv.src": 300, "kv.duration": 100, "kv.action": 5, "host": 15}, []),
    "apache": (apache, "local6", r"web-\d\d", r"apache-access:",
               {"client": 300, "path": 30, "status": 8, "size": 200, "agent": 10}, ["ident"]),
    "sshd": (sshd, None, r"(bastion|git|web|vpn)-\d\d", r"sshd\[\d+\]:",
             {"group0": 100, "group1": 100, "tag": 500, "line": 10}, []),
    "cisco-asa": (cisco_asa, "local4", r"asa-\d\d", r"%ASA-\d-\d{6}:",
                  {"group0": 100, "group2": 100, "message": 10, "host": 10}, []),
    "pan-traffic": (pan_traffic, "local2", r"pa-fw-\d\d", r"1,\d{4}/\d\d/\d\d",
                    {"src": 300, "dst": 200, "sport": 300, "session": 300, "bytes": 300, "device": 8, "app": 5,
                     "action": 3},
                    ["type", "config", "vsys", "logaction"]),
    "fortigate": (fortigate, "local7", r"fgt-\d\d", r"date=\d{4}-\d\d-\d\d",
                  {"fgt.srcip": 300, "fgt.srcport": 300, "fgt.sessionid": 300, "fgt.devname": 8, "fgt.logid": 4,
                   "fgt.action": 4},
                  ["fgt.vd"]),
    "windows-security": (windows_security, "user", r"(DC0[12]|FS01|APP01|SQL01)", r"MSWinEventLog#011[0-4]#011Security#011\d+#011[A-Z][a-z]{2}",
                         {"user": 100, "counter": 300, "logon_id": 300, "event": 6, "computer": 4},
                         []),
}


def split_wire(preset, raw):
    """The PRI, host and tag of an RFC 3164 message as pulsegram-send writes it, and its body."""
    match = re.fullmatch(rb"<(\d{1,3})>([A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d) (\S+) (.*)", raw, re.S)
    require(match, "no RFC 3164 header")
    require(len(raw) <= 1024, "%d bytes, over RFC 3164's 1024" % len(raw))
    priority = int(match.group(1))
    rest = match.group(4).decode("utf-8")
    tag_pattern = PRESETS[preset][3]
    tag = None
    if tag_pattern and not tag_pattern.startswith(("%ASA", "1,", "date=", "MSWin")):
        tag, _, rest = rest.partition(": ")
        tag += ":"
    return priority // 8, SEVERITIES[priority % 8], match.group(3).decode(), tag, rest


def split_rsyslog(preset, line):
    """rsyslog's reading: the tag is what it took, and for a preset without one, the body's start."""
    facility, severity, host, _, tag, msg = line.split("|", 5)
    tag_pattern = PRESETS[preset][3]
    require(tag_pattern is None and tag in ("CEF:", "LEEF:") or tag_pattern and re.fullmatch(tag_pattern, tag),
            "rsyslog read the tag %r" % tag)
    if tag_pattern and not tag_pattern.startswith(("%ASA", "1,", "date=", "MSWin")):
        require(msg.startswith(" "), "no space after the tag")
        body = msg[1:]
    else:
        # rsyslog writes a control character it receives as #ooo.
        body = re.sub(r"#(\d{3})", lambda m: chr(int(m.group(1), 8)), tag + msg)
    return int(facility), SEVERITIES[int(severity)], host, tag, body


def main():
    preset, source, numbering, path = sys.argv[1:5]
    check, _, host_pattern, tag_pattern, varying, fixed = PRESETS[preset]
    seen, faults, numbers = defaultdict(set), [], []
    with open(path, encoding="latin-1") as lines:
        messages = [line.rstrip("\n") for line in lines if line.strip()]
    for n, line in enumerate(messages, 1):
        fields = {}
        try:
            if source == "wire":
                facility, severity, host, tag, body = split_wire(preset, unescape_c(line))
            else:
                facility, severity, host, tag, body = split_rsyslog(preset, line)
            expected_severity, mark = check(body, fields)
            require(re.fullmatch(host_pattern, host), "host " + host)
            # A device that names itself in its text names the host of its header.
            if "names_host" in fields:
                require(fields.pop("names_host") == host, "the text names another device than the header's " + host)
            if tag_pattern and tag is not None:
                require(re.fullmatch(tag_pattern, tag), "tag %r" % tag)
            require(severity == expected_severity, "severity %s where the body says %s" % (severity, expected_severity))
            require(facility == FACILITIES[expected_facility(preset, fields)], "facility %d" % facility)
            if numbering == "numbered":
                require(mark and re.fullmatch(MARK, mark), "no mark where the preset keeps it")
                numbers.append(int(mark.split(":")[3]))
            else:
                require(mark is None and "pg:" not in body, "a mark in a run that is not numbered")
            fields.update(host=host, tag=tag)
            for key, value in fields.items():
                seen[key].add(value)
        except (Fault, ValueError, IndexError, csv.Error) as error:
            faults.append("message %d: %s\n  %s" % (n, error, line[:300]))
    if len(messages) < 1000:
        faults.append("%d messages, not 1000" % len(messages))
    for key, fewest in varying.items():
        if len(seen[key]) < fewest:
            faults.append("%s: %d distinct values, fewer than %d" % (key, len(seen[key]), fewest))
    for key in fixed:
        if len(seen[key]) != 1:
            faults.append("%s: %d distinct values, where it does not change" % (key, len(seen[key])))
    if numbering == "numbered" and sorted(numbers) != list(range(1, len(messages) + 1)):
        faults.append("the marks do not number the messages 1 to %d once each" % len(messages))
    for fault in faults[:20]:
        print(fault)
    if len(faults) > 20:
        print("... and %d more" % (len(faults) - 20))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
