// Quillbook's entry point: the platform's application main function, naming neither an
// application class nor a delegate class, so that the main interface ("MainWindow") supplies
// the delegate.
#include "simulator/UIApplicationMain.h"

int main(int argc, char** argv) { return UIApplicationMain(argc, argv, nullptr, nullptr); }
