/*
 * Closes the held descriptor at most once, leaving -1 behind.
 */
#include "syslog/net/file_descriptor.h"

#include <unistd.h>

namespace pulsegram {

void FileDescriptor::Reset() {
    if (descriptor_ >= 0) close(std::exchange(descriptor_, -1));
}

}  // namespace pulsegram
