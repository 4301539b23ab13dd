/* One flat image for MS-DOS: the 32-byte MZ header written here, then code, data and the static
   constructors' table, loaded at offset 100h of the program's segment as a .COM is, with
   CS = SS = DS = the PSP's segment. Zero-filled data and the stack follow in the same 64 KiB,
   which the header asks DOS for. A program of several parts carries the later ones in .parts,
   each a program of its own linked by this script, with its header at the start of each next
   64 KiB of the file: the header names the first part's image alone, so DOS loads only that,
   and the first reads the others from the file as a run needs them. */
ENTRY(_start)

STACK_SIZE = 0x2000;
SEGMENT_SIZE = 0x10000;

SECTIONS {
    . = 0x100 - 32;
    .header : {
        SHORT(0x5A4D)                                   /* "MZ" */
        SHORT(FILE_SIZE % 512)                          /* bytes in the last page */
        SHORT((FILE_SIZE + 511) / 512)                  /* pages of 512 bytes */
        SHORT(0)                                        /* no relocations */
        SHORT(2)                                        /* header paragraphs */
        SHORT(EXTRA_PARAGRAPHS)                         /* least memory beyond the image */
        SHORT(EXTRA_PARAGRAPHS)                         /* most memory beyond the image */
        SHORT(0xFFF0)                                   /* SS: the PSP's segment */
        SHORT(0xFFFC)                                   /* SP */
        SHORT(0)                                        /* checksum, unused */
        SHORT(0x100)                                    /* IP */
        SHORT(0xFFF0)                                   /* CS: the PSP's segment */
        SHORT(0x1C)                                     /* where relocations would be */
        SHORT(0)                                        /* not an overlay */
        LONG(0)
    }
    .text 0x100 : {
        KEEP(*(.text.startup_entry))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    IMAGE_END = .;
    .bss (NOLOAD) : ALIGN(16) {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    .parts 0x10000 : {
        KEEP(*(.parts))
    }
    PARTS_END = .;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}

FILE_SIZE = 32 + IMAGE_END - 0x100;
program_paragraphs = SEGMENT_SIZE / 16;
EXTRA_PARAGRAPHS = (SEGMENT_SIZE - IMAGE_END) / 16;
ASSERT(__bss_end + STACK_SIZE <= SEGMENT_SIZE, "code, data and stack exceed 64 KiB")
