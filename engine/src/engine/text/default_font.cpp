// The built-in font is compiled into the program, so text draws before any asset is loaded.
#define VELMORIN_STR2(x) #x
#define VELMORIN_STR(x) VELMORIN_STR2(x)

__asm__(".section .rodata\n"
        ".global velmorin_default_font_begin\n"
        ".global velmorin_default_font_end\n"
        ".balign 16\n"
        "velmorin_default_font_begin:\n"
        ".incbin \"" VELMORIN_STR(VELMORIN_DEFAULT_FONT_PATH) "\"\n"
        "velmorin_default_font_end:\n"
        ".previous\n");
