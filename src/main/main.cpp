// The daemon's entry point; start-up is filled in by the start-up work.
int main() { return 0; }
