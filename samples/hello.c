/* A small console program shipped as the sample input of the batch tool. */
#include <stdio.h>
#include <string.h>

static int count_vowels(const char *text)
{
    int n = 0;
    for (; *text; ++text)
        if (strchr("aeiouAEIOU", *text))
            ++n;
    return n;
}

int main(int argc, char **argv)
{
    const char *greeting = "Hello from the zorbix sample program";
    printf("%s\n", greeting);
    printf("Vowels in the greeting: %d\n", count_vowels(greeting));
    for (int i = 1; i < argc; ++i)
        printf("argument %d: %s\n", i, argv[i]);
    return 0;
}
