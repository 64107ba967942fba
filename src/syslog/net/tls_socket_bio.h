#pragma once

#include <string>

struct bio_st;

namespace pulsegram {

// The channel between a TLS session and its non-blocking socket. It sends with MSG_NOSIGNAL,
// so a receiver that reset the connection is an error and never a SIGPIPE, and it can gather
// what the session writes in memory instead: the session seals each record in a write of its
// own, and many records then leave in one system call.
// Null when OpenSSL could not make it; the session that takes it owns it.
bio_st* NewSocketBio(int socket);

// While into is set, what the session writes is appended to it and every write succeeds.
void GatherWrites(bio_st* bio, std::string* into);

}  // namespace pulsegram
