// Placeholder entry until start-up is built.
int main() { return 0; }
