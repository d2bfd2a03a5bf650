// A small shared object that the library-loading tests load by name.
extern "C" int fwtestmod_answer() { return 42; }
