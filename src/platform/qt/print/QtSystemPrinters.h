#pragma once

// Installs the print system's printers for TQtPrinter (Qt's print support).
void InstallQtSystemPrinters();
