/*
 * Holds the built-in message presets as text and looks them up by name. Preset texts are
 * compile-time raw string constants: a leading comment, settings for the whole preset, then
 * numbered variants that add or replace settings and give a body in the template language of
 * message_template.h. The texts feed one table, which Presets() hands out whole and FindPreset()
 * searches. Nothing is parsed or checked here, so a mistake in a field shows only when the text is
 * read as a preset. Callers get access to shared constants and free nothing.
 */
#include "syslog/traffic/presets.h"

#include <algorithm>

namespace pulsegram {
namespace {

// The raw string passes backslashes on unchanged, so \, keeps a comma inside one choice item. The
// warning and err variants need this: status and msg are one item, which keeps 404 with "not
// found", and its *4 among weights adding up to 15 gives it 4 lines in 15. The text in if-sequence
// brings its own comma, so an unnumbered line closes without one left over. Of the two final
// braces the first ends the field, the second the object. User names go in without the json
// filter, so they must need no escaping.
constexpr std::string_view kJson =
    R"preset(# An application's JSON log line, as structured loggers write one object a line: a time stamp in
# UTC, the level, the service, a trace and span id, and the request it served, its status with
# the words that go with it. With --sequence the kit's mark is the value of "pg_mark".
facility = local0
hostname = app-${int:01..12}
app-name = ${choice:checkout*3,payments*2,inventory,auth*2,search}
procid = ${int:1000..64000}

[variant 80]
severity = info
body = {"@timestamp":"${utc:rfc3339-ms}","level":"info","trace_id":"${hex:32}","span_id":"${hex:16}","user":"${word:users}","client_ip":"${ipv4:10.0.0.0/8*3,198.51.100.0/24,203.0.113.0/24}","method":"${choice:GET*12,POST*5,PUT,DELETE}","path":"/api/v1/${choice:orders,carts,items,users,sessions}/${int:1..99999}","duration_ms":${int:1..450},"status":${choice:200*40,201*5,204*3,304*2},"msg":"request completed"${if-sequence:,"pg_mark":"${mark}"}}

[variant 15]
severity = warning
body = {"@timestamp":"${utc:rfc3339-ms}","level":"warn","trace_id":"${hex:32}","span_id":"${hex:16}","user":"${word:users}","client_ip":"${ipv4:10.0.0.0/8*3,198.51.100.0/24,203.0.113.0/24}","method":"${choice:GET*3,POST*2}","path":"/api/v1/${choice:orders,carts,items,users,sessions}/${int:1..99999}","duration_ms":${int:1..90},${choice:"status":400\,"msg":"validation failed"*4,"status":401\,"msg":"unauthorized"*3,"status":403\,"msg":"forbidden"*2,"status":404\,"msg":"not found"*4,"status":429\,"msg":"rate limited"*2}${if-sequence:,"pg_mark":"${mark}"}}

[variant 5]
severity = err
body = {"@timestamp":"${utc:rfc3339-ms}","level":"error","trace_id":"${hex:32}","span_id":"${hex:16}","user":"${word:users}","client_ip":"${ipv4:10.0.0.0/8}","method":"${choice:GET,POST}","path":"/api/v1/${choice:orders,payments,items}/${int:1..99999}","duration_ms":${int:100..30000},${choice:"status":500\,"msg":"unhandled exception"*2,"status":502\,"msg":"bad gateway","status":503\,"msg":"database connection refused","status":504\,"msg":"upstream timed out"}${if-sequence:,"pg_mark":"${mark}"}}
)preset";

// In the info variant action and msg are drawn as one item, so a msg fits its action: "cache hit"
// comes only with action=read. The weights add up to 35, so its *14 makes it 14 in 35, or 40
// percent of the info lines. There the quotes belong to the item and the weight follows them; in
// the warning variant the quotes stand around the whole choice, so reasons such as bad password
// are listed bare, and a new one may hold spaces but no quote. The mark's field starts with its
// own space, which keeps an unnumbered line from ending in a blank.
constexpr std::string_view kKeyValue =
    R"preset(# key=value pairs in the way logfmt writes them: a value with a space or a quote in quotes; the
# message says what the action did. With --sequence the kit's mark is the value of pg_mark.
facility = local1
hostname = svc-${int:01..20}
app-name = ${choice:gateway*3,worker*2,scheduler}

[variant 85]
severity = info
body = ts=${utc:rfc3339-ms} level=info user=${word:users} src=${ipv4:10.0.0.0/8} result=success ${choice:action=login msg="session started"*5,action=logout msg="session ended"*3,action=read msg="cache hit"*14,action=read msg="cache miss"*6,action=write msg="record saved"*6,action=delete msg="record deleted"} duration=${int:1..900}ms bytes=${int:0..65536}${if-sequence: pg_mark=${mark}}

[variant 15]
severity = warning
body = ts=${utc:rfc3339-ms} level=warn user=${word:users} src=${ipv4:10.0.0.0/8,198.51.100.0/24} action=${choice:login*5,read,write} result=failure reason="${choice:bad password*5,account locked,token expired*2,permission denied*2}" duration=${int:1..90}ms${if-sequence: pg_mark=${mark}}
)preset";

// Backslashes are read twice, by the template and then by the CEF parser. The four in C:\\\\Users
// leave here as two, which CEF reads as one; \\= leaves as \= and \\n as the two characters \n,
// where a single \n would put a real line feed into the message. Where port, proto and app are one
// choice item, they agree: 53 comes with UDP and DNS. The site is kept when dhost is written and
// repeated in request, so both name one host. cs6 and its label belong to the mark, so a new
// custom string needs another number.
constexpr std::string_view kCef =
    R"preset(# ArcSight's Common Event Format, as a network security gateway sends it over syslog: right after
# the host name (no tag: a relay's RFC 3164 reader takes "CEF:" for one), the header
# CEF:0|Device Vendor|Device Product|Device Version|Signature ID|Name|Severity|, then the
# extension, key=value pairs with keys of ArcSight's dictionary. A header field escapes | and \
# with a backslash; an extension value escapes = and \ (a URL's query, a Windows path) and writes
# a line break as \n. Severity 0-3 goes as info, 4-6 as warning, 7-8 as err and 9-10 as crit; a
# denied connection carries no bytes. With --sequence the kit's mark is the custom string cs6,
# labelled pulsegramMark.
facility = local5
hostname = gw-${int:01..16}

[variant 55]
severity = info
body = CEF:0|Harborline Networks|Edge Gateway|6.4.2|100|Connection allowed|3|rt=${utc:epoch-ms} src=${ipv4:10.0.0.0/8} spt=${int:1024..65535} dst=${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} ${choice:dpt=443 proto=TCP app=HTTPS*20,dpt=80 proto=TCP app=HTTP*5,dpt=53 proto=UDP app=DNS*6,dpt=123 proto=UDP app=NTP,dpt=22 proto=TCP app=SSH,dpt=993 proto=TCP app=IMAPS} act=accept in=${int:60..1500000} out=${int:40..250000} suser=${word:users} deviceInboundInterface=lan0 deviceOutboundInterface=wan0 cs1Label=policyName cs1=allow-outbound cnt=1 externalId=${int:10000000..99999999}${if-sequence: cs6Label=pulsegramMark cs6=${mark}}

[variant 25]
severity = warning
body = CEF:0|Harborline Networks|Edge Gateway|6.4.2|101|Connection denied|5|rt=${utc:epoch-ms} src=${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} spt=${int:1024..65535} dst=${ipv4:198.51.100.64/27} ${choice:dpt=23 proto=TCP*4,dpt=445 proto=TCP*4,dpt=3389 proto=TCP*3,dpt=22 proto=TCP*3,dpt=1433 proto=TCP,dpt=5900 proto=TCP,dpt=161 proto=UDP,dpt=1900 proto=UDP} act=deny deviceInboundInterface=wan0 cs1Label=policyName cs1=default-deny-inbound msg=No rule matched (action\\=drop) cnt=${int:1..20} externalId=${int:10000000..99999999}${if-sequence: cs6Label=pulsegramMark cs6=${mark}}

[variant 12]
severity = warning
body = CEF:0|Harborline Networks|Edge Gateway|6.4.2|200|URL blocked|6|rt=${utc:epoch-ms} src=${ipv4:10.0.0.0/8} spt=${int:1024..65535} dst=${ipv4:203.0.113.0/24} dpt=443 proto=TCP app=HTTPS act=block suser=${word:users} requestMethod=GET dhost=${keep:site:choice:promo-rewards.example,static-cdn-node.example,files-share.example,track-ads.example,update-service.example} request=https://${same:site}/${choice:login.php,index.html,promo,download}?id\\=${int:1000..99999}&src\\=${choice:mail,ads,social} requestClientApplication=${word:user-agents} cs2Label=urlCategory cs2=${choice:Gambling*2,Phishing*3,Peer-to-Peer,Malware*2,Cryptocurrency} externalId=${int:10000000..99999999}${if-sequence: cs6Label=pulsegramMark cs6=${mark}}

[variant 5]
severity = err
body = CEF:0|Harborline Networks|Edge Gateway|6.4.2|300|Malware blocked|8|rt=${utc:epoch-ms} src=${ipv4:10.0.0.0/8} spt=${int:1024..65535} dst=${ipv4:203.0.113.0/24} dpt=443 proto=TCP app=HTTPS act=block suser=${keep:user:word:users} fname=${choice:invoice_2291.exe,scan_0412.pdf.js,payment_details.docm,update_setup.exe,shipment.zip} fsize=${int:20000..4800000} fileHash=${hex:64} filePath=C:\\\\Users\\\\${same:user}\\\\Downloads cs3Label=threatName cs3=${choice:Trojan.Agent,Downloader.JS,Ransom.Generic,Backdoor.Remcos} msg=File quarantined\\nsubmitted for analysis externalId=${int:10000000..99999999}${if-sequence: cs6Label=pulsegramMark cs6=${mark}}

[variant 2]
severity = crit
body = CEF:0|Harborline Networks|Edge Gateway|6.4.2|400|Intrusion attempt blocked|9|rt=${utc:epoch-ms} src=${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} spt=${int:1024..65535} dst=${ipv4:198.51.100.64/27} dpt=${choice:443*3,80,8080} proto=TCP app=HTTP act=block cs4Label=signature cs4=${choice:Java Logging Library Remote Code Execution,Web Server Path Traversal,SQL Injection in Login Form,Shell Command in User Agent} cn1Label=signatureId cn1=${int:20000..59999} requestMethod=${choice:GET*3,POST} externalId=${int:10000000..99999999}${if-sequence: cs6Label=pulsegramMark cs6=${mark}}

[variant 1]
severity = err
body = CEF:0|Harborline Networks|Edge Gateway|6.4.2|500|Administrator login failed|7|rt=${utc:epoch-ms} src=${ipv4:10.20.0.0/16*3,203.0.113.0/24} suser=${choice:admin*5,root,netops} app=${choice:SSH*2,HTTPS} outcome=failure reason=Invalid password cnt=1 externalId=${int:10000000..99999999}${if-sequence: cs6Label=pulsegramMark cs6=${mark}}
)preset";

// The \t pairs stay two characters in the raw string, and the template turns them into the tabs
// that separate attributes; that is why values such as Social Networking may hold spaces. devTime
// and devTimeFormat describe each other, %3N%z against SSSZ, so a change to one needs the same
// change to the other. The sev attribute and the severity line are set by hand as a pair: 2 with
// info, 5 and 6 with warning, 8 with err. The mark's tab is inside if-sequence, so an unnumbered
// line has no empty attribute at its end.
constexpr std::string_view kLeef =
    R"preset(# IBM QRadar's Log Event Extended Format 1.0, as a web proxy sends it over syslog: right after the
# host name (no tag: a relay's RFC 3164 reader takes "LEEF:" for one), the header
# LEEF:1.0|Vendor|Product|Version|EventID|, then key=value attributes with tabs between them
# (LEEF 1.0's only separator, so no value holds one), with QRadar's predefined keys: devTime in
# the devTimeFormat given with it (Java's date pattern), sev from 1 to 10 (1-3 goes as info, 4-6
# as warning, 7-10 as err). With --sequence the kit's mark is the value of pulsegramMark.
facility = local3
hostname = proxy-${int:01..06}

[variant 70]
severity = info
body = LEEF:1.0|Corvid Systems|Web Proxy|5.2.0|ALLOW|devTime=${time:%Y-%m-%dT%H:%M:%S.%3N%z}\tdevTimeFormat=yyyy-MM-dd'T'HH:mm:ss.SSSZ\tcat=${choice:Business*5,Search Engines*3,News*2,Social Networking*2,Streaming Media,Software Updates*2}\tsev=2\tsrc=${ipv4:10.0.0.0/8}\tsrcPort=${int:1024..65535}\tdst=${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24}\tdstPort=${choice:443*9,80}\tproto=TCP\tusrName=${word:users}\turl=https://${choice:www.example.com,docs.example.org,news.example.net,cdn.example.com,search.example.com}/${choice:index.html,articles/latest,assets/app.js,search?q=report,search?q=pricing}\tsrcBytes=${int:200..9000}\tdstBytes=${int:400..2500000}\tpolicy=default-web-access\taction=allowed${if-sequence:\tpulsegramMark=${mark}}

[variant 20]
severity = warning
body = LEEF:1.0|Corvid Systems|Web Proxy|5.2.0|BLOCK|devTime=${time:%Y-%m-%dT%H:%M:%S.%3N%z}\tdevTimeFormat=yyyy-MM-dd'T'HH:mm:ss.SSSZ\tcat=${choice:Gambling*3,Adult Content*2,Peer-to-Peer,Proxy Avoidance*2,Newly Registered Domains}\tsev=6\tsrc=${ipv4:10.0.0.0/8}\tsrcPort=${int:1024..65535}\tdst=${ipv4:203.0.113.0/24}\tdstPort=443\tproto=TCP\tusrName=${word:users}\turl=https://${choice:spin-casino.example,bypass-proxy.example,torrent-index.example,new-domain-4411.example}/\tsrcBytes=${int:300..1200}\tdstBytes=${int:1800..4200}\tpolicy=block-restricted-categories\taction=blocked${if-sequence:\tpulsegramMark=${mark}}

[variant 3]
severity = err
body = LEEF:1.0|Corvid Systems|Web Proxy|5.2.0|MALWARE|devTime=${time:%Y-%m-%dT%H:%M:%S.%3N%z}\tdevTimeFormat=yyyy-MM-dd'T'HH:mm:ss.SSSZ\tcat=Malware\tsev=8\tsrc=${ipv4:10.0.0.0/8}\tsrcPort=${int:1024..65535}\tdst=${ipv4:203.0.113.0/24}\tdstPort=${choice:443*3,80}\tproto=TCP\tusrName=${word:users}\turl=https://files-share.example/d/${hex:12}/${choice:invoice.zip,setup.exe,report.docm}\tsrcBytes=${int:300..1200}\tdstBytes=${int:1800..4200}\tpolicy=threat-protection\tthreatName=${choice:Trojan.Agent,Downloader.JS,Ransom.Generic}\taction=blocked${if-sequence:\tpulsegramMark=${mark}}

[variant 7]
severity = warning
body = LEEF:1.0|Corvid Systems|Web Proxy|5.2.0|AUTH_FAILURE|devTime=${time:%Y-%m-%dT%H:%M:%S.%3N%z}\tdevTimeFormat=yyyy-MM-dd'T'HH:mm:ss.SSSZ\tcat=Authentication\tsev=5\tsrc=${ipv4:10.0.0.0/8}\tsrcPort=${int:1024..65535}\tproto=TCP\tusrName=${word:users}\tidentSrc=${choice:ldap*4,kerberos*3,local}\treason=${choice:bad credentials*5,account disabled,password expired*2}\taction=denied${if-sequence:\tpulsegramMark=${mark}}
)preset";

// The mark joins the URL with ? where the path has no query, and with & in the variant whose path
// already carries ?v=2; a new path with a query needs the & form too. The size after the status is
// drawn from a range, except for 304, whose response has no body and gets a fixed -. A weight is
// the *N at an item's end, so Go-http-client/1.1*2 is the item Go-http-client/1.1, drawn twice as
// often as curl/8.5.0, and 1.1*7,2.0*3 gives HTTP/2.0 in 3 requests of 10.
constexpr std::string_view kApache =
    R"preset(# Apache httpd's combined log format, %h %l %u %t "%r" %>s %b "%{Referer}i" "%{User-agent}i", one
# access log line a message, as rsyslog's imfile forwards the file: Tag apache-access, the same
# facility and severity for every line (imfile reads no status). %b is - when no body was sent;
# httpd would write a quote or backslash inside "%r" and the headers as \" and \\, which none of
# these values has. With --sequence the kit's mark is the request's last query parameter, pg.
facility = local6
severity = info
hostname = web-${int:01..08}
app-name = apache-access

[variant 38]
body = ${ipv4:192.0.2.0/24,198.51.100.0/24*2,203.0.113.0/24*2,10.0.0.0/8} - - [${time:clf}] "GET /${choice:products,catalog,blog,docs,support}/${choice:overview,pricing,getting-started,faq,release-notes,contact}${if-sequence:?pg=${mark}} HTTP/${choice:1.1*7,2.0*3}" 200 ${int:2048..98304} "${choice:https://www.example.com/*4,https://www.google.com/*3,-*3}" "${word:user-agents}"

[variant 25]
body = ${ipv4:192.0.2.0/24,198.51.100.0/24*2,203.0.113.0/24*2} - - [${time:clf}] "GET /static/${choice:css/site.css,js/app.js,js/vendor.js,img/logo.svg,img/hero.jpg,fonts/inter.woff2}${if-sequence:?pg=${mark}} HTTP/${choice:1.1*7,2.0*3}" 200 ${int:512..250000} "https://www.example.com/${choice:products/overview,blog/faq,docs/getting-started,index.html}" "${word:user-agents}"

[variant 10]
body = ${ipv6:2001:db8::/32} - - [${time:clf}] "GET /${choice:static/css/site.css,static/js/app.js,products/overview,blog/}${if-sequence:?pg=${mark}} HTTP/2.0" 304 - "https://www.example.com/" "${word:user-agents}"

[variant 8]
body = ${ipv4:10.0.0.0/8*3,198.51.100.0/24} - ${word:users} [${time:clf}] "POST /api/v1/${choice:cart,orders,sessions,search}?v=2${if-sequence:&pg=${mark}} HTTP/1.1" ${choice:200*5,201*3,400,422} ${int:40..2048} "https://www.example.com/${choice:cart,checkout,account}" "${word:user-agents}"

[variant 9]
body = ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} - - [${time:clf}] "GET /${choice:wp-login.php,.env,phpmyadmin/index.php,.git/config,admin.php,xmlrpc.php,cgi-bin/luci,actuator/health}${if-sequence:?pg=${mark}} HTTP/1.1" 404 ${int:196..512} "-" "${choice:curl/8.5.0,python-requests/2.32.3,Go-http-client/1.1*2,Mozilla/5.0 zgrab/0.x*3,Wget/1.21.4}"

[variant 5]
body = ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} - - [${time:clf}] "GET /${choice:login,account,old-blog,shop}${if-sequence:?pg=${mark}} HTTP/1.1" ${choice:301,302*3} ${int:220..320} "-" "${word:user-agents}"

[variant 3]
body = ${ipv4:10.0.0.0/8,198.51.100.0/24} - ${choice:-*2,admin,deploy} [${time:clf}] "GET /admin/${choice:index.php,settings,users}${if-sequence:?pg=${mark}} HTTP/1.1" ${choice:401*3,403} ${int:381..520} "-" "${word:user-agents}"

[variant 2]
body = ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} - - [${time:clf}] "${choice:GET*3,POST} /api/v1/${choice:orders,reports,export}/${int:1..99999}${if-sequence:?pg=${mark}} HTTP/1.1" ${choice:500*2,502,503*2} ${int:300..900} "-" "${word:user-agents}"
)preset";

// The facility and severity at the top are the defaults: PAM's lines switch to authpriv in their
// own variants, and the line about exceeded attempts sets err. The variant numbers add up to 109,
// so they are not percentages. Lines are drawn one at a time with nothing kept between messages,
// so a closed session need not follow an opened one for the same user. In the disconnect reasons,
// \, keeps "Normal Shutdown, Thank you for playing" one item. Key fingerprints come from a fixed
// list of four, so the same keys return.
constexpr std::string_view kSshd =
    R"preset(# OpenSSH's sshd as an internet-facing host logs it to auth (its own lines) and authpriv (PAM's),
# tag sshd[PID]: mostly bots trying names and passwords, a few logins by key or password and
# their PAM sessions. These lines have no field of their own for the kit's mark: with --sequence
# it is the last word of the line, after the text sshd writes.
facility = auth
severity = info
hostname = ${choice:bastion-01,bastion-02,git-01,web-01,web-02,vpn-01}
app-name = sshd
procid = ${int:1200..65000}

[variant 24]
body = Invalid user ${choice:admin*4,test*3,user*3,oracle,postgres*2,ubuntu*2,guest,ftpuser,pi,git*2,deploy,support,mysql,hadoop,jenkins} from ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24*2} port ${int:1024..65535}${if-sequence: ${mark}}

[variant 20]
body = Failed password for invalid user ${choice:admin*4,test*3,user*3,oracle,postgres*2,ubuntu*2,guest,ftpuser,pi,git*2,deploy,support,mysql} from ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24*2} port ${int:1024..65535} ssh2${if-sequence: ${mark}}

[variant 12]
body = Failed password for root from ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24*2} port ${int:1024..65535} ssh2${if-sequence: ${mark}}

[variant 8]
body = Connection closed by invalid user ${choice:admin*3,test*2,user,oracle,ubuntu,pi} ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} port ${int:1024..65535} [preauth]${if-sequence: ${mark}}

[variant 7]
body = Connection closed by authenticating user root ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} port ${int:1024..65535} [preauth]${if-sequence: ${mark}}

[variant 7]
body = Received disconnect from ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} port ${int:1024..65535}:11: ${choice:Bye Bye*3,Normal Shutdown\, Thank you for playing,Client disconnecting normally} [preauth]${if-sequence: ${mark}}

[variant 6]
body = Disconnected from invalid user ${choice:admin*3,test*2,user,oracle,ubuntu,pi} ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} port ${int:1024..65535} [preauth]${if-sequence: ${mark}}

[variant 5]
body = Connection closed by ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} port ${int:1024..65535} [preauth]${if-sequence: ${mark}}

[variant 4]
facility = authpriv
severity = notice
body = pam_unix(sshd:auth): authentication failure; logname= uid=0 euid=0 tty=ssh ruser= rhost=${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24}  user=root${if-sequence: ${mark}}

[variant 1]
severity = err
body = error: maximum authentication attempts exceeded for root from ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} port ${int:1024..65535} ssh2 [preauth]${if-sequence: ${mark}}

[variant 2]
body = Disconnecting authenticating user root ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} port ${int:1024..65535}: Too many authentication failures [preauth]${if-sequence: ${mark}}

[variant 3]
body = Accepted publickey for ${word:users} from ${ipv4:10.0.0.0/8*4,198.51.100.0/24} port ${int:1024..65535} ssh2: ${choice:ED25519 SHA256:q4Xv7m2Lr0yTn8PzKc1eWb5Jd3Hs9Ua6Gf0Ri2Vo4Nk*3,ED25519 SHA256:Zt8wB1kE6xQy3Nm0Lp5Rv9Cu2Hd7Fs4Ja6Gi1Oe3Tw8*2,RSA SHA256:3KfH9xL2pQ7vT0mZ5cW8nB1rY4sD6gJ0aE2uI9oV7kM,ECDSA SHA256:Wm5Pq2Tz8Lx1Kc7Vb4Ny0Hd3Rs6Fg9Ja2Ue5Oi8Qw1E}${if-sequence: ${mark}}

[variant 1]
body = Accepted password for ${word:users} from ${ipv4:10.0.0.0/8*4,198.51.100.0/24} port ${int:1024..65535} ssh2${if-sequence: ${mark}}

[variant 3]
facility = authpriv
body = pam_unix(sshd:session): session opened for user ${word:users}(uid=${int:1000..1999}) by (uid=0)${if-sequence: ${mark}}

[variant 3]
facility = authpriv
body = pam_unix(sshd:session): session closed for user ${word:users}${if-sequence: ${mark}}

[variant 3]
body = Disconnected from user ${word:users} ${ipv4:10.0.0.0/8*4,198.51.100.0/24} port ${int:1024..65535}${if-sequence: ${mark}}
)preset";

constexpr std::string_view kCiscoAsa =
    R"preset(# Cisco ASA's messages as its syslog messages guide gives them, %ASA-L-NNNNNN: text, where L is
# the message's level and so its syslog severity; facility local4, the ASA's own (logging
# facility 20). No tag: a relay's RFC 3164 reader takes %ASA-L-NNNNNN: for one. Connections are
# built and torn down, outbound from inside through the NAT of the outside interface and inbound
# to the dmz; a side without translation shows its own address as the mapped one. These lines
# have no field of their own for the kit's mark: with --sequence it is the last word of the line.
facility = local4
hostname = asa-${int:01..12}

[variant 20]
severity = info
body = %ASA-6-302013: Built outbound TCP connection ${int:100000..999999999} for outside:${keep:server:ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24}/${keep:port:choice:443*12,80*3,22,25,993,8443} (${same:server}/${same:port}) to inside:${ipv4:10.10.0.0/16}/${int:1024..65535} (${ipv4:198.51.100.2..198.51.100.9}/${int:1024..65535})${if-sequence: ${mark}}

[variant 20]
severity = info
body = %ASA-6-302014: Teardown TCP connection ${int:100000..999999999} for outside:${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24}/${choice:443*12,80*3,22,25,993,8443} to inside:${ipv4:10.10.0.0/16}/${int:1024..65535} duration ${int:0..2}:${int:00..59}:${int:00..59} bytes ${int:120..4800000} ${choice:TCP FINs*12,TCP Reset-I*2,TCP Reset-O*2,Idle Timeout,Conn-timeout}${if-sequence: ${mark}}

[variant 3]
severity = info
body = %ASA-6-302014: Teardown TCP connection ${int:100000..999999999} for outside:${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24}/${choice:443*3,80} to inside:${ipv4:10.10.0.0/16}/${int:1024..65535} duration 0:00:30 bytes 0 SYN Timeout${if-sequence: ${mark}}

[variant 12]
severity = info
body = %ASA-6-302015: Built outbound UDP connection ${int:100000..999999999} for outside:${keep:resolver:ipv4:192.0.2.53/32,198.51.100.53/32,203.0.113.123/32}/${keep:udp:choice:53*5,123} (${same:resolver}/${same:udp}) to inside:${ipv4:10.10.0.0/16}/${int:1024..65535} (${ipv4:198.51.100.2..198.51.100.9}/${int:1024..65535})${if-sequence: ${mark}}

[variant 12]
severity = info
body = %ASA-6-302016: Teardown UDP connection ${int:100000..999999999} for outside:${ipv4:192.0.2.53/32,198.51.100.53/32,203.0.113.123/32}/${choice:53*5,123} to inside:${ipv4:10.10.0.0/16}/${int:1024..65535} duration 0:0${int:0..2}:${int:00..59} bytes ${int:60..1500}${if-sequence: ${mark}}

[variant 5]
severity = info
body = %ASA-6-302013: Built inbound TCP connection ${int:100000..999999999} for outside:${keep:client:ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24}/${keep:cport:int:1024..65535} (${same:client}/${same:cport}) to dmz:${ipv4:172.16.20.10..172.16.20.19}/${keep:web:choice:443*5,80} (${ipv4:198.51.100.20..198.51.100.29}/${same:web})${if-sequence: ${mark}}

[variant 12]
severity = warning
body = %ASA-4-106023: Deny ${choice:tcp*6,udp*2} src outside:${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24}/${int:1024..65535} dst ${choice:inside,dmz}:${ipv4:198.51.100.2..198.51.100.29}/${choice:23*3,445*3,3389*2,22*2,1433,5900,161,1900} by access-group "outside_access_in" [0x${hex:8}, 0x0]${if-sequence: ${mark}}

[variant 2]
severity = warning
body = %ASA-4-106023: Deny icmp src outside:${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} dst inside:${ipv4:198.51.100.2..198.51.100.9} (type 8, code 0) by access-group "outside_access_in" [0x${hex:8}, 0x0]${if-sequence: ${mark}}

[variant 6]
severity = info
body = %ASA-6-305011: Built dynamic ${choice:TCP*4,UDP} translation from inside:${ipv4:10.10.0.0/16}/${int:1024..65535} to outside:${ipv4:198.51.100.2..198.51.100.9}/${int:1024..65535}${if-sequence: ${mark}}

[variant 6]
severity = info
body = %ASA-6-305012: Teardown dynamic ${choice:TCP*4,UDP} translation from inside:${ipv4:10.10.0.0/16}/${int:1024..65535} to outside:${ipv4:198.51.100.2..198.51.100.9}/${int:1024..65535} duration ${int:0..1}:${int:00..59}:${int:00..59}${if-sequence: ${mark}}

[variant 3]
severity = info
body = %ASA-6-106015: Deny TCP (no connection) from ${ipv4:10.10.0.0/16}/${int:1024..65535} to ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24}/${choice:443*3,80} flags ${choice:RST*2,FIN ACK*2,RST ACK,PSH ACK} on interface inside${if-sequence: ${mark}}

[variant 1]
severity = crit
body = %ASA-2-106001: Inbound TCP connection denied from ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24}/${int:1024..65535} to ${ipv4:198.51.100.2..198.51.100.29}/${choice:23,445,3389,8080} flags SYN on interface outside${if-sequence: ${mark}}

[variant 1]
severity = info
body = %ASA-6-113004: AAA user authentication Successful : server = ${choice:10.10.5.20,10.10.5.21} : user = ${word:users}${if-sequence: ${mark}}

[variant 1]
severity = info
body = %ASA-6-113015: AAA user authentication Rejected : reason = ${choice:AAA failure*3,Invalid password} : server = ${choice:10.10.5.20,10.10.5.21} : user = ***** : user IP = ${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24}${if-sequence: ${mark}}

[variant 1]
severity = info
body = %ASA-6-605005: Login permitted from ${ipv4:10.10.1.0/24}/${int:1024..65535} to management:10.10.0.1/${choice:ssh*3,https} for user "${choice:admin*3,netops}"${if-sequence: ${mark}}

[variant 1]
severity = notice
body = %ASA-5-111008: User '${choice:admin*3,netops}' executed the '${choice:show running-config*2,write memory,clear conn address 10.10.4.17,show vpn-sessiondb}' command.${if-sequence: ${mark}}
)preset";

// Position gives a value its meaning, so empty fields keep their commas, and an unnumbered run
// leaves the mark's field empty without moving the rest. Totals come before their parts, so let
// draws both parts without writing them: 1000 sent and 5000 received give 6000,1000,5000. The DNS
// variant keeps 1 twice, for 2 packets; the deny variant writes one value as total and sent. The
// \, keeps Korea, Republic of one item, and csv then quotes it. The rule's name and the UUID near
// the end belong together, so both allow-web-outbound variants share one.
constexpr std::string_view kPanTraffic =
    R"preset(# Palo Alto Networks PAN-OS's TRAFFIC log as its syslog server profile sends it in the BSD format:
# right after the host name (no tag), the 75 comma-separated fields of PAN-OS 9.1's "Traffic Log
# Fields", in their order, FUTURE_USE ones included. Sessions that ended, allowed from trust to
# untrust through source NAT, and inbound ones denied by the default rule, which carry no
# bytes received; Bytes and Packets are the sum of their sent and received parts, and a serial
# number and device name go together. A value that can hold a comma (a country's name) is quoted
# as CSV. With --sequence the kit's mark is the Monitor Tag/IMEI field.
facility = local2
severity = info
hostname = pa-fw-${int:01..08}

[variant 55]
body = 1,${time:%Y/%m/%d %H:%M:%S},0128010${hostname|digits:5},TRAFFIC,end,2305,${time:%Y/%m/%d %H:%M:%S},${ipv4:10.20.0.0/16},${keep:dst:ipv4:192.0.2.0/24,198.51.100.0/24*2,203.0.113.0/24*2},${ipv4:198.51.100.2..198.51.100.9},${same:dst},allow-web-outbound,corp\\${word:users},,${choice:ssl*10,google-base*3,ms-office365-base*3,slack-base,zoom,youtube-streaming*2,github-base},vsys1,trust,untrust,ethernet1/2,ethernet1/1,fwd-to-siem,${time:%Y/%m/%d %H:%M:%S},${int:10000..999999},1,${int:1024..65535},443,${int:1024..65535},443,0x400053,tcp,allow,${let:sent:int:400..250000}${let:received:int:600..4800000}${sum:sent,received},${same:sent},${same:received},${let:out:int:4..400}${let:in:int:4..3600}${sum:out,in},${time:%Y/%m/%d %H:%M:%S},${int:0..900},${choice:computer-and-internet-info*4,business-and-economy*3,search-engines,social-networking,streaming-media},,${int:1000000000..9999999999},0x8000000000000000,10.0.0.0-10.255.255.255,${choice:United States*8,Germany*2,Netherlands,Ireland,Japan,Korea\, Republic of,United Kingdom*2,Singapore|csv},,${same:out},${same:in},${choice:tcp-fin*10,aged-out*3,tcp-rst-from-client*2,tcp-rst-from-server},0,0,0,0,,${hostname},from-policy,,,0,${if-sequence:${mark}},0,,N/A,0,0,0,0,8f1e6c3a-52d4-4b7e-9a0c-3d2f61b8e415,0,0,,0,,,,,

[variant 8]
body = 1,${time:%Y/%m/%d %H:%M:%S},0128010${hostname|digits:5},TRAFFIC,end,2305,${time:%Y/%m/%d %H:%M:%S},${ipv4:10.20.0.0/16},${keep:dst:ipv4:192.0.2.0/24,198.51.100.0/24*2,203.0.113.0/24*2},${ipv4:198.51.100.2..198.51.100.9},${same:dst},allow-web-outbound,corp\\${word:users},,web-browsing,vsys1,trust,untrust,ethernet1/2,ethernet1/1,fwd-to-siem,${time:%Y/%m/%d %H:%M:%S},${int:10000..999999},1,${int:1024..65535},80,${int:1024..65535},80,0x400053,tcp,allow,${let:sent:int:400..250000}${let:received:int:600..4800000}${sum:sent,received},${same:sent},${same:received},${let:out:int:4..400}${let:in:int:4..3600}${sum:out,in},${time:%Y/%m/%d %H:%M:%S},${int:0..900},${choice:news*2,computer-and-internet-info*2,shopping,travel},,${int:1000000000..9999999999},0x8000000000000000,10.0.0.0-10.255.255.255,${choice:United States*8,Germany*2,Netherlands,Ireland,Japan,Korea\, Republic of,United Kingdom*2,Singapore|csv},,${same:out},${same:in},${choice:tcp-fin*10,aged-out*3,tcp-rst-from-client*2,tcp-rst-from-server},0,0,0,0,,${hostname},from-policy,,,0,${if-sequence:${mark}},0,,N/A,0,0,0,0,8f1e6c3a-52d4-4b7e-9a0c-3d2f61b8e415,0,0,,0,,,,,

[variant 17]
body = 1,${time:%Y/%m/%d %H:%M:%S},0128010${hostname|digits:5},TRAFFIC,end,2305,${time:%Y/%m/%d %H:%M:%S},${ipv4:10.20.0.0/16},${keep:dst:ipv4:192.0.2.53/32,198.51.100.53/32},${ipv4:198.51.100.2..198.51.100.9},${same:dst},allow-dns,,,dns,vsys1,trust,untrust,ethernet1/2,ethernet1/1,fwd-to-siem,${time:%Y/%m/%d %H:%M:%S},${int:10000..999999},1,${int:1024..65535},53,${int:1024..65535},53,0x400019,udp,allow,${let:sent:int:60..120}${let:received:int:90..512}${sum:sent,received},${same:sent},${same:received},${let:out:choice:1}${let:in:choice:1}${sum:out,in},${time:%Y/%m/%d %H:%M:%S},0,any,,${int:1000000000..9999999999},0x8000000000000000,10.0.0.0-10.255.255.255,${choice:United States*8,Germany*2,Netherlands,Ireland,Japan,Korea\, Republic of,United Kingdom*2,Singapore|csv},,${same:out},${same:in},aged-out,0,0,0,0,,${hostname},from-policy,,,0,${if-sequence:${mark}},0,,N/A,0,0,0,0,2b7d90e4-1c6f-4a38-b5e2-7f04c9a1d3b6,0,0,,0,,,,,

[variant 20]
body = 1,${time:%Y/%m/%d %H:%M:%S},0128010${hostname|digits:5},TRAFFIC,deny,2305,${time:%Y/%m/%d %H:%M:%S},${ipv4:192.0.2.0/24,198.51.100.0/24*2,203.0.113.0/24*2},${ipv4:198.51.100.20..198.51.100.29},0.0.0.0,0.0.0.0,deny-inbound-default,,,${choice:incomplete*3,not-applicable*2,ms-rdp,ssh,smb},vsys1,untrust,dmz,ethernet1/1,,fwd-to-siem,${time:%Y/%m/%d %H:%M:%S},${int:10000..999999},1,${int:1024..65535},${choice:23*3,445*3,3389*2,22*2,1433,5900,8080},0,0,0x0,tcp,${choice:deny*3,reset-both,drop*2},${keep:sent:choice:60,66,74},${same:sent},0,1,${time:%Y/%m/%d %H:%M:%S},0,any,,${int:1000000000..9999999999},0x8000000000000000,${choice:United States*8,Germany*2,Netherlands,Ireland,Japan,Korea\, Republic of,United Kingdom*2,Singapore|csv},United States,,1,0,policy-deny,0,0,0,0,,${hostname},from-policy,,,0,${if-sequence:${mark}},0,,N/A,0,0,0,0,c4a9e1f7-6d20-4e8b-8f35-91b2d07a6c58,0,0,,0,,,,,
)preset";

constexpr std::string_view kFortigate =
    R"preset(# FortiOS 7's log as a FortiGate sends it to syslog in its default format: key=value pairs in
# the order and with the keys of the FortiOS Log Message Reference, a value that is a string
# (names, log ids, levels, actions) in double quotes, numbers and addresses bare. Right after the
# host name, with no tag, as the FortiGate gives none. Forward traffic (logid 0000000013, level
# notice) closed, timed out or denied (a deny has no bytes), local-in traffic denied (0001000014),
# and administrators' logins (0100032001 information, 0100032002 alert); the syslog severity is
# the log's level. devname and devid go together. With --sequence the kit's mark is the value of
# pgmark.
facility = local7
hostname = fgt-${int:01..08}

[variant 50]
severity = notice
body = date=${time:%Y-%m-%d} time=${time:%H:%M:%S} devname="${hostname}" devid="FG200FT922${hostname|digits:6}" eventtime=${time:epoch-ns} tz="${time:%z}" logid="0000000013" type="traffic" subtype="forward" level="notice" vd="root" srcip=${ipv4:10.30.0.0/16} srcport=${int:1024..65535} srcintf="${choice:port2*3,port3}" srcintfrole="lan" dstip=${ipv4:192.0.2.0/24,198.51.100.0/24*2,203.0.113.0/24*2} dstport=443 dstintf="wan1" dstintfrole="wan" srccountry="Reserved" dstcountry="${choice:United States*6,Germany*2,Netherlands,Japan,France,United Kingdom*2}" sessionid=${int:100000..99999999} proto=6 action="${choice:close*8,client-rst,server-rst}" policyid=${int:1..12} policytype="policy" poluuid="6a1f0c9e-2d47-51ee-b3a8-${hex:12}" policyname="lan-to-internet" service="HTTPS" trandisp="snat" transip=${ipv4:198.51.100.2..198.51.100.9} transport=${int:1024..65535} appcat="unscanned" duration=${int:1..900} sentbyte=${int:400..250000} rcvdbyte=${int:600..4800000} sentpkt=${int:4..400} rcvdpkt=${int:4..3600}${if-sequence: pgmark="${mark}"}

[variant 12]
severity = notice
body = date=${time:%Y-%m-%d} time=${time:%H:%M:%S} devname="${hostname}" devid="FG200FT922${hostname|digits:6}" eventtime=${time:epoch-ns} tz="${time:%z}" logid="0000000013" type="traffic" subtype="forward" level="notice" vd="root" srcip=${ipv4:10.30.0.0/16} srcport=${int:1024..65535} srcintf="port2" srcintfrole="lan" dstip=${ipv4:192.0.2.53/32,198.51.100.53/32} dstport=53 dstintf="wan1" dstintfrole="wan" srccountry="Reserved" dstcountry="United States" sessionid=${int:100000..99999999} proto=17 action="accept" policyid=3 policytype="policy" poluuid="6a1f0c9e-2d47-51ee-b3a8-90e2ba17c4d3" policyname="lan-dns" service="DNS" trandisp="snat" transip=${ipv4:198.51.100.2..198.51.100.9} transport=${int:1024..65535} appcat="unscanned" duration=${int:180..181} sentbyte=${int:60..120} rcvdbyte=${int:90..512} sentpkt=1 rcvdpkt=1${if-sequence: pgmark="${mark}"}

[variant 8]
severity = notice
body = date=${time:%Y-%m-%d} time=${time:%H:%M:%S} devname="${hostname}" devid="FG200FT922${hostname|digits:6}" eventtime=${time:epoch-ns} tz="${time:%z}" logid="0000000013" type="traffic" subtype="forward" level="notice" vd="root" srcip=${ipv4:10.30.0.0/16} srcport=${int:1024..65535} srcintf="port2" srcintfrole="lan" dstip=${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} dstport=${choice:443*3,8443} dstintf="wan1" dstintfrole="wan" srccountry="Reserved" dstcountry="${choice:United States*3,Germany,Singapore}" sessionid=${int:100000..99999999} proto=6 action="timeout" policyid=${int:1..12} policytype="policy" poluuid="6a1f0c9e-2d47-51ee-b3a8-${hex:12}" policyname="lan-to-internet" service="HTTPS" trandisp="snat" transip=${ipv4:198.51.100.2..198.51.100.9} transport=${int:1024..65535} duration=${int:3600..86400} sentbyte=${int:40..6000} rcvdbyte=${int:0..6000} sentpkt=${int:1..60} rcvdpkt=${int:0..60}${if-sequence: pgmark="${mark}"}

[variant 18]
severity = notice
body = date=${time:%Y-%m-%d} time=${time:%H:%M:%S} devname="${hostname}" devid="FG200FT922${hostname|digits:6}" eventtime=${time:epoch-ns} tz="${time:%z}" logid="0000000013" type="traffic" subtype="forward" level="notice" vd="root" srcip=${ipv4:10.30.0.0/16} srcport=${int:1024..65535} srcintf="port2" srcintfrole="lan" dstip=${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} dstport=${keep:port:choice:25*2,445*2,6667,3389,1194} dstintf="wan1" dstintfrole="wan" srccountry="Reserved" dstcountry="${choice:United States*3,Russian Federation,China,Netherlands}" sessionid=${int:100000..99999999} proto=6 action="deny" policyid=0 policytype="policy" service="tcp/${same:port}" trandisp="noop" duration=0 sentbyte=0 rcvdbyte=0 sentpkt=0 appcat="unscanned" crscore=30 craction=131072 crlevel="high"${if-sequence: pgmark="${mark}"}

[variant 8]
severity = notice
body = date=${time:%Y-%m-%d} time=${time:%H:%M:%S} devname="${hostname}" devid="FG200FT922${hostname|digits:6}" eventtime=${time:epoch-ns} tz="${time:%z}" logid="0001000014" type="traffic" subtype="local" level="notice" vd="root" srcip=${ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} srcport=${int:1024..65535} srcintf="wan1" srcintfrole="wan" dstip=${ipv4:198.51.100.2..198.51.100.9} dstport=22 dstintf="root" dstintfrole="undefined" srccountry="${choice:United States*2,China,Brazil,Netherlands,Russian Federation}" dstcountry="United States" sessionid=${int:100000..99999999} proto=6 action="deny" policyid=0 policytype="local-in-policy" service="SSH" trandisp="noop" app="SSH" duration=0 sentbyte=0 rcvdbyte=0 sentpkt=0 rcvdpkt=0 appcat="unscanned"${if-sequence: pgmark="${mark}"}

[variant 3]
severity = info
body = date=${time:%Y-%m-%d} time=${time:%H:%M:%S} devname="${hostname}" devid="FG200FT922${hostname|digits:6}" eventtime=${time:epoch-ns} tz="${time:%z}" logid="0100032001" type="event" subtype="system" level="information" vd="root" logdesc="Admin login successful" sn="${int:1700000000..1799999999}" user="${keep:admin:choice:admin*3,netops,fw-audit}" ui="${keep:ui:choice:https,ssh}(${keep:from:ipv4:10.30.250.0/24})" method="${choice:https,password}" srcip=${same:from} dstip=${ipv4:10.30.0.1/32} action="login" status="success" reason="none" profile="super_admin" msg="Administrator ${same:admin} logged in successfully from ${same:ui}(${same:from})"${if-sequence: pgmark="${mark}"}

[variant 1]
severity = alert
body = date=${time:%Y-%m-%d} time=${time:%H:%M:%S} devname="${hostname}" devid="FG200FT922${hostname|digits:6}" eventtime=${time:epoch-ns} tz="${time:%z}" logid="0100032002" type="event" subtype="system" level="alert" vd="root" logdesc="Admin login failed" sn="0" user="${keep:admin:choice:admin*5,root,administrator,fortinet}" ui="${keep:ui:choice:https*2,ssh*3}(${keep:from:ipv4:192.0.2.0/24,198.51.100.0/24,203.0.113.0/24,10.30.250.0/24})" method="${choice:https,password}" srcip=${same:from} dstip=${ipv4:198.51.100.2..198.51.100.9} action="login" status="failed" reason="passwd_invalid" msg="Administrator ${same:admin} login failed from ${same:ui}(${same:from}) because of invalid password"${if-sequence: pgmark="${mark}"}
)preset";

// Tabs mark the fields, so the empty data string is two tabs in a row, and the mark, with its tab
// inside if-sequence, comes last, where it shifts nothing. In the success events user is kept in
// the header part and repeated in the text. In ${same:computer}$ the last $ has no brace after it
// and stays itself: DC01 is written as DC01$, a computer account. A failure reason and its status
// codes are one choice item, so they cannot be mixed. Criticality 0, 1 and 2 go with info, notice
// and warning.
constexpr std::string_view kWindowsSecurity =
    R"preset(# Windows Security events as the Snare agent forwards them over syslog, in its tab-separated
# MSWinEventLog layout that SIEMs parse: MSWinEventLog, criticality, log name, Snare's counter,
# the event's time, event id, source, user, SID type, event type, computer, category, an empty
# data string, the event's text (Windows' line breaks and tabs as single spaces, as Snare turns
# them into whitespace; the explaining paragraphs at the end of some events left out, so that the
# event fits 1024 bytes) and the event log's record number. A Success Audit goes as info (a
# lockout as notice), a Failure Audit as warning; the text names the user of the header. Right
# after the host name, with no tag: a relay's RFC 3164 reader takes MSWinEventLog for one. With
# --sequence the kit's mark is an optional field after the record number, PulsegramMark=MARK.
facility = user
hostname = ${choice:DC01*3,DC02*3,FS01,APP01,SQL01}

[variant 38]
severity = info
body = MSWinEventLog\t0\tSecurity\t${int:100000..9999999}\t${time:%a %b %d %H:%M:%S %Y}\t4624\tMicrosoft-Windows-Security-Auditing\tCORP\\${keep:user:word:users}\tN/A\tSuccess Audit\t${keep:computer:hostname}.corp.example.com\tLogon\t\tAn account was successfully logged on. Subject: Security ID: S-1-0-0 Account Name: - Account Domain: - Logon ID: 0x0 Logon Type: 3 Impersonation Level: Impersonation New Logon: Security ID: S-1-5-21-2847516390-1190384257-3051827764-${int:1105..4999} Account Name: ${same:user} Account Domain: CORP Logon ID: 0x${hex:7|upper} Logon GUID: {${uuid}} Process Information: Process ID: 0x0 Process Name: - Network Information: Workstation Name: - Source Network Address: ${ipv4:10.40.0.0/16} Source Port: ${int:49152..65535} Detailed Authentication Information: Logon Process: Kerberos Authentication Package: Kerberos Transited Services: - Package Name (NTLM only): - Key Length: 0\t${int:1000000..99999999}${if-sequence:\tPulsegramMark=${mark}}

[variant 4]
severity = info
body = MSWinEventLog\t0\tSecurity\t${int:100000..9999999}\t${time:%a %b %d %H:%M:%S %Y}\t4624\tMicrosoft-Windows-Security-Auditing\tCORP\\${keep:user:word:users}\tN/A\tSuccess Audit\t${keep:computer:hostname}.corp.example.com\tLogon\t\tAn account was successfully logged on. Subject: Security ID: S-1-5-18 Account Name: ${same:computer}$ Account Domain: CORP Logon ID: 0x3E7 Logon Type: 10 Impersonation Level: Impersonation New Logon: Security ID: S-1-5-21-2847516390-1190384257-3051827764-${int:1105..4999} Account Name: ${same:user} Account Domain: CORP Logon ID: 0x${hex:7|upper} Logon GUID: {${uuid}} Process Information: Process ID: 0x${hex:3} Process Name: C:\\Windows\\System32\\svchost.exe Network Information: Workstation Name: ${same:computer} Source Network Address: ${ipv4:10.40.0.0/16} Source Port: 0 Detailed Authentication Information: Logon Process: User32 Authentication Package: Negotiate Transited Services: - Package Name (NTLM only): - Key Length: 0\t${int:1000000..99999999}${if-sequence:\tPulsegramMark=${mark}}

[variant 24]
severity = info
body = MSWinEventLog\t0\tSecurity\t${int:100000..9999999}\t${time:%a %b %d %H:%M:%S %Y}\t4634\tMicrosoft-Windows-Security-Auditing\tCORP\\${keep:user:word:users}\tN/A\tSuccess Audit\t${keep:computer:hostname}.corp.example.com\tLogoff\t\tAn account was logged off. Subject: Security ID: S-1-5-21-2847516390-1190384257-3051827764-${int:1105..4999} Account Name: ${same:user} Account Domain: CORP Logon ID: 0x${hex:7|upper} Logon Type: ${choice:3*8,2,10}\t${int:1000000..99999999}${if-sequence:\tPulsegramMark=${mark}}

[variant 12]
severity = info
body = MSWinEventLog\t0\tSecurity\t${int:100000..9999999}\t${time:%a %b %d %H:%M:%S %Y}\t4672\tMicrosoft-Windows-Security-Auditing\tCORP\\${keep:user:word:users}\tN/A\tSuccess Audit\t${keep:computer:hostname}.corp.example.com\tSpecial Logon\t\tSpecial privileges assigned to new logon. Subject: Security ID: S-1-5-21-2847516390-1190384257-3051827764-${int:500..1104} Account Name: ${same:user} Account Domain: CORP Logon ID: 0x${hex:7|upper} Privileges: SeSecurityPrivilege SeBackupPrivilege SeRestorePrivilege SeTakeOwnershipPrivilege SeDebugPrivilege SeSystemEnvironmentPrivilege SeLoadDriverPrivilege SeImpersonatePrivilege SeDelegateSessionUserImpersonatePrivilege SeEnableDelegationPrivilege\t${int:1000000..99999999}${if-sequence:\tPulsegramMark=${mark}}

[variant 12]
severity = info
body = MSWinEventLog\t0\tSecurity\t${int:100000..9999999}\t${time:%a %b %d %H:%M:%S %Y}\t4688\tMicrosoft-Windows-Security-Auditing\tCORP\\${keep:user:word:users}\tN/A\tSuccess Audit\t${keep:computer:hostname}.corp.example.com\tProcess Creation\t\tA new process has been created. Creator Subject: Security ID: S-1-5-21-2847516390-1190384257-3051827764-${int:1105..4999} Account Name: ${same:user} Account Domain: CORP Logon ID: 0x${hex:7|upper} Target Subject: Security ID: S-1-0-0 Account Name: - Account Domain: - Logon ID: 0x0 Process Information: New Process ID: 0x${hex:4} New Process Name: ${choice:C:\\Windows\\System32\\cmd.exe*2,C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe*2,C:\\Windows\\System32\\whoami.exe,C:\\Windows\\System32\\net.exe,C:\\Windows\\System32\\conhost.exe*3,C:\\Program Files\\Microsoft Office\\root\\Office16\\OUTLOOK.EXE} Token Elevation Type: ${choice:%%1936*3,%%1937,%%1938*2} Mandatory Label: ${choice:S-1-16-8192*3,S-1-16-12288} Creator Process ID: 0x${hex:4} Creator Process Name: ${choice:C:\\Windows\\explorer.exe*3,C:\\Windows\\System32\\svchost.exe,C:\\Windows\\System32\\services.exe} Process Command Line: \t${int:1000000..99999999}${if-sequence:\tPulsegramMark=${mark}}

[variant 9]
severity = warning
body = MSWinEventLog\t2\tSecurity\t${int:100000..9999999}\t${time:%a %b %d %H:%M:%S %Y}\t4625\tMicrosoft-Windows-Security-Auditing\tN/A\tN/A\tFailure Audit\t${keep:computer:hostname}.corp.example.com\tLogon\t\tAn account failed to log on. Subject: Security ID: S-1-0-0 Account Name: - Account Domain: - Logon ID: 0x0 Logon Type: 3 Account For Which Logon Failed: Security ID: S-1-0-0 Account Name: ${keep:user:choice:administrator*3,admin*2,jsmith,svc-backup,guest,test,scanner} Account Domain: ${choice:CORP*3,WORKGROUP,-} Failure Information: Failure Reason: ${choice:Unknown user name or bad password. Status: 0xC000006D Sub Status: 0xC000006A*4,Unknown user name or bad password. Status: 0xC000006D Sub Status: 0xC0000064*3,The referenced account is currently locked out and may not be logged on to. Status: 0xC0000234 Sub Status: 0x0} Process Information: Caller Process ID: 0x0 Caller Process Name: - Network Information: Workstation Name: ${choice:-*3,WS-0042,KALI,DESKTOP-7Q2L1M} Source Network Address: ${ipv4:10.40.0.0/16*2,192.0.2.0/24,198.51.100.0/24,203.0.113.0/24} Source Port: 0 Detailed Authentication Information: Logon Process: NtLmSsp Authentication Package: NTLM Transited Services: - Package Name (NTLM only): - Key Length: 0\t${int:1000000..99999999}${if-sequence:\tPulsegramMark=${mark}}

[variant 1]
severity = notice
body = MSWinEventLog\t1\tSecurity\t${int:100000..9999999}\t${time:%a %b %d %H:%M:%S %Y}\t4740\tMicrosoft-Windows-Security-Auditing\tCORP\\${keep:user:word:users}\tN/A\tSuccess Audit\t${keep:computer:hostname}.corp.example.com\tUser Account Management\t\tA user account was locked out. Subject: Security ID: S-1-5-18 Account Name: ${same:computer}$ Account Domain: CORP Logon ID: 0x3E7 Account That Was Locked Out: Security ID: S-1-5-21-2847516390-1190384257-3051827764-${int:1105..4999} Account Name: ${same:user} Additional Information: Caller Computer Name: ${choice:WS-0042,WS-0117,WS-0233,LAPTOP-8K2M,VPN-GW01}\t${int:1000000..99999999}${if-sequence:\tPulsegramMark=${mark}}
)preset";

// A row is the name a caller asks for, a one-line summary and the text. The rows' order is the
// order Presets() gives, and the names must differ, as FindPreset stops at the first match and a
// second row of the same name would be out of its reach. A new preset needs its text declared
// above this table and a row in it, without which neither function sees it. Being constexpr at
// namespace scope, the array lives for the whole run, and both functions below rely on that when
// they hand out access to it.
constexpr Preset kPresets[] = {
    {"cef", "ArcSight CEF from a security gateway (allowed, denied, URL and malware blocks, intrusions)", kCef},
    {"leef", "IBM QRadar LEEF 1.0 from a web proxy (allowed, blocked, malware, failed logins)", kLeef},
    {"json", "an application's JSON log line (time, level, trace, request, status)", kJson},
    {"kv", "logfmt-style key=value pairs of a service (user, source, action, result)", kKeyValue},
    {"apache", "Apache combined access log lines over syslog (pages, assets, API, bots, errors)", kApache},
    {"sshd", "OpenSSH's authentication lines from an internet-facing host (bots, logins, sessions)", kSshd},
    {"cisco-asa", "Cisco ASA connections built and torn down, translations, denies and AAA", kCiscoAsa},
    {"pan-traffic", "Palo Alto Networks PAN-OS 9.1 TRAFFIC logs in their syslog CSV (ends and denies)", kPanTraffic},
    {"fortigate", "FortiGate FortiOS 7 traffic logs (forward, local-in deny) and admin logins, key=value", kFortigate},
    {"windows-security",
     "Windows Security events (logons, failures, privileges, processes, lockouts) as Snare sends them",
     kWindowsSecurity},
};

}  // namespace

// The span points at the table itself and copies no row: it stays valid for the whole run, and its
// size follows from the array's, so a row added to the table appears here with no other change.
// The rows are const and come in the table's order, which is set by hand and not alphabetical:
// cef, then leef, then json.
std::span<const Preset> Presets() { return kPresets; }

// Returns the table's own row, which the caller must not delete, or null when no preset has the
// name, so the result has to be checked before use. The match is exact, with no trimming, prefix
// or change of case: "cef" is found, "CEF" and "cisco" are not. No row has an empty name, so an
// empty argument gives null as well.
const Preset* FindPreset(std::string_view name) {
    // The table is a plain array, so found is a pointer to a row and can be returned as it is. The
    // rows are not sorted by name, which rules out a binary search unless the table is put in
    // order first. The lambda holds name by reference, which is enough because it is used only
    // during this call.
    const auto found = std::find_if(std::begin(kPresets), std::end(kPresets),
                                    [&](const Preset& preset) { return preset.name == name; });
    // The end pointer stands one past the last row and must not be dereferenced, so a failed
    // search becomes null, a value the caller can test without knowing the table.
    return found == std::end(kPresets) ? nullptr : found;
}

}  // namespace pulsegram
