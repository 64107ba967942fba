#pragma once

#include <stdexcept>

namespace pulsegram {

// Base of every failure that the network components raise; it carries a message text only.
class EIdException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by a message record that refuses a value (a priority of 192 or more, a host name
// with a space).
class EInvalidSyslogMessage : public EIdException {
public:
    using EIdException::EIdException;
};

// A message that a transport cannot carry by its rules (too large for a datagram, a line feed
// under LF framing): that message is not sent, and the transport stays as it was.
class EMessageRefused : public EIdException {
public:
    using EIdException::EIdException;
};

// A failure of the system's socket interface, carried with its Windows Sockets style code, and
// with the system's own words for the programs that speak Linux's (strerror, gai_strerror).
class EIdSocketError : public EIdException {
public:
    EIdSocketError(int code, const std::string& text, std::string systemText);
    int Code() const { return code_; }
    const std::string& SystemText() const { return systemText_; }

private:
    int code_;
    std::string systemText_;
};

// The send-to call accepted fewer bytes than the payload.
class EIdNotAllBytesSent : public EIdException {
public:
    EIdNotAllBytesSent() : EIdException("Not all bytes sent.") {}
};

// A value outside the range of the type that must hold it (a port beyond 0..65535).
class ERangeError : public std::runtime_error {
public:
    ERangeError() : std::runtime_error("Range check error") {}
};

}  // namespace pulsegram
