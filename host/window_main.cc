// Vellumbird's window: the program `vellumbird` starts in its own place for
// every start but `vellumbird invoke`. It links GTK and WebKitGTK.
#include "host/app/application.h"

int main(int argc, char** argv) { return vellumbird::run_application(argc, argv); }
