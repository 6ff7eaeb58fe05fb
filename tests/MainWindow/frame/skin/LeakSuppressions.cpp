// The main window test ends its process as the program does, with exit() while the application
// is alive; fontconfig's configuration, freed only with the font database, then shows as a leak.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
