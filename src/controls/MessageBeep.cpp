/*
 * Sends each warning sound through one handler kept in a function-local static, and uses Qt's beep
 * while that handler is empty.
 */
#include "controls/MessageBeep.h"

#include <QApplication>

namespace {

std::function<void()>& BeepHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

void MessageBeep()
{
    if (BeepHandler())
        BeepHandler()();
    else
        QApplication::beep();
}

void SetMessageBeepHandler(std::function<void()> Handler) { BeepHandler() = std::move(Handler); }
