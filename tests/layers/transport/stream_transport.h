// A stream transport that builds messages itself, which only the sender of its room may.
#include "syslog/message/syslog_message.h"
