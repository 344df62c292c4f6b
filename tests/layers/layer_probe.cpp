// Linked to one library only, so that its dynamic section lists the shared
// libraries that library brings with it.
int main()
{
    return 0;
}
