// Linked with every object of one floor of the oven board and nothing above
// it: the link fails when the floor calls code of a floor above.
int main()
{
    return 0;
}
