/*
 * Holds the current printer and its index for the whole process; neither setter touches the
 * other's value.
 */
#include "platform/Printer.h"

namespace {

TPrinter*& Current()
{
    static TPrinter* printer = nullptr;
    return printer;
}

int CurrentIndex = -1;

} // namespace

TPrinter* Printer() { return Current(); }

TPrinter* SetPrinter(TPrinter* P)
{
    TPrinter* previous = Current();
    Current() = P;
    return previous;
}

int PrinterIndex() { return CurrentIndex; }

// Every negative index becomes -1.
void SetPrinterIndex(int Index) { CurrentIndex = Index < 0 ? -1 : Index; }
