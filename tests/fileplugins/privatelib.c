/* The helper library of withprivate.c. */
__attribute__((visibility("default"))) int privateValue(void) { return 41; }
