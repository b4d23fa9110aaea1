// A module whose entry points call a function nothing defines, for the loader to refuse.
//
// A module built for the loader's tests: it has the entry points of the
// connection and print modules, and each calls a function that nothing
// defines. Loaded with its symbols resolved at once, it is refused; bound
// lazily, it would load and end the program at the first call.
extern "C" void lexorvia_defined_nowhere();

extern "C" __attribute__((visibility("default"))) void *LexorviaHttpConnection()
{
    lexorvia_defined_nowhere();
    return nullptr;
}

extern "C" __attribute__((visibility("default"))) void LexorviaPrintDocument()
{
    lexorvia_defined_nowhere();
}
