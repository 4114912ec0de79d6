// Quillbook's entry point; the simulator host provides the platform's UIApplicationMain.
int main(int, char**) { return 0; }
