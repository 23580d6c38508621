// A program that only carries a version resource, for the version text's tests.
int main() {
  return 0;
}
