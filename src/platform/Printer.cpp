#include "platform/Printer.h"

namespace {

TPrinter*& Current()
{
    static TPrinter* printer = nullptr;
    return printer;
}

} // namespace

TPrinter* Printer() { return Current(); }

TPrinter* SetPrinter(TPrinter* P)
{
    TPrinter* previous = Current();
    Current() = P;
    return previous;
}
