// A servo library that lacks one of the names MatWrap needs (Mdiff).
// The functions are never called: a library without every name is refused.
extern "C" {
// Exports plain C symbols that stand in for a servo library whose set of names is incomplete. C
// linkage keeps the names unmangled and default visibility keeps them exported even if the build
// hides symbols, so a lookup by name finds them. Such a lookup does not compare signatures, which
// is why empty parameter lists are enough. The functions share no state and return 99.
__attribute__((visibility("default"))) int arx() { return 99; }
__attribute__((visibility("default"))) int roots() { return 99; }
__attribute__((visibility("default"))) int dbode() { return 99; }
__attribute__((visibility("default"))) int bode() { return 99; }
__attribute__((visibility("default"))) int logspace() { return 99; }
__attribute__((visibility("default"))) int eig() { return 99; }
__attribute__((visibility("default"))) int inv() { return 99; }
__attribute__((visibility("default"))) int transpose() { return 99; }
__attribute__((visibility("default"))) int add() { return 99; }
__attribute__((visibility("default"))) int sub() { return 99; }
__attribute__((visibility("default"))) int mult() { return 99; }
__attribute__((visibility("default"))) int zeros() { return 99; }
__attribute__((visibility("default"))) int ztos() { return 99; }
__attribute__((visibility("default"))) int zfz() { return 99; }
__attribute__((visibility("default"))) int pzcl() { return 99; }
__attribute__((visibility("default"))) int fft() { return 99; }
__attribute__((visibility("default"))) int ifft() { return 99; }
__attribute__((visibility("default"))) int correl() { return 99; }
__attribute__((visibility("default"))) int jcff() { return 99; }
__attribute__((visibility("default"))) int copy() { return 99; }
__attribute__((visibility("default"))) int apndRow() { return 99; }
__attribute__((visibility("default"))) int apndColumn() { return 99; }
__attribute__((visibility("default"))) int getRow() { return 99; }
__attribute__((visibility("default"))) int getColumn() { return 99; }
__attribute__((visibility("default"))) int mulr() { return 99; }
// Adding Mdiff next to this would supply the missing name, and the test that expects Init to
// return 0 would lose its subject.
__attribute__((visibility("default"))) int Msign() { return 99; }
}
