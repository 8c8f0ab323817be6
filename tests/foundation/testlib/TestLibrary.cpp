// A library for the loader's tests: one exported routine with a known result.
extern "C" __attribute__((visibility("default"))) int AddNumbers(int a, int b) {
  return a + b;
}
