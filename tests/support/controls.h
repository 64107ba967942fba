#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace pulsegram::testing {

// The control of a window that carries the given designed name. A missing one ends the test
// with an exception that names it, so that a renamed control is reported as such.
template <typename Control>
Control* Find(const QObject& window, const char* name) {
    Control* control = window.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) throw std::logic_error(std::string("no control named ") + name);
    return control;
}

}  // namespace pulsegram::testing
