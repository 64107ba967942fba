// A message file that reaches into the socket layer, which the message room may not use.
#include "syslog/net/socket_layer.h"
