// A stand-in for a release's console: only its file and its version note matter.
int main() {
    return 0;
}
