/* The floor of `machine-code`'s start-up: a C program that reads what the machine code is made of
 * on Linux, as the program does (the SMBIOS entry point and table, each network interface's
 * address, index, type and device link), and prints one line. bench/measure-cli-startup times
 * both. */
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static size_t read_file(const char* path, char* buffer, size_t size)
{
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        return 0;
    const size_t read = fread(buffer, 1, size, file);
    fclose(file);
    return read;
}

int main(void)
{
    static char table[1 << 16];
    char path[512];
    char text[256];
    size_t total = read_file("/sys/firmware/dmi/tables/smbios_entry_point", table, sizeof table);
    total += read_file("/sys/firmware/dmi/tables/DMI", table, sizeof table);
    DIR* net = opendir("/sys/class/net");
    if (net != NULL) {
        const struct dirent* entry;
        while ((entry = readdir(net)) != NULL) {
            if (entry->d_name[0] == '.')
                continue;
            static const char* const files[] = {"address", "ifindex", "type"};
            for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
                snprintf(path, sizeof path, "/sys/class/net/%s/%s", entry->d_name, files[i]);
                total += read_file(path, text, sizeof text);
            }
            snprintf(path, sizeof path, "/sys/class/net/%s/device", entry->d_name);
            total += access(path, F_OK) == 0;
            snprintf(path, sizeof path, "/sys/class/net/%s/wireless", entry->d_name);
            total += access(path, F_OK) == 0;
        }
        closedir(net);
    }
    printf("%zu\n", total);
    return 0;
}
