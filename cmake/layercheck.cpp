// Linked with all of one layer's objects (see lexorvia_layercheck_* in the top
// CMakeLists.txt): that it links at all is the check. It never runs.
int main()
{
    return 0;
}
