// The desktop services of the framework on Qt: the execute-request service
// on the program's local socket, printing through Qt's print support, and the
// X keyboard's lock keys for the status bar.
#pragma once

// Installs them for the run (once; later calls do nothing). Call after the
// Qt backend is installed and before the application's start-up steps.
void InstallQtShellServices();
