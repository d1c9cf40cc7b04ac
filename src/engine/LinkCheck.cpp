// The program of the engine's link check (CMakeLists.txt): it calls nothing; linking one library
// whole into it is the check.
int main()
{
    return 0;
}
