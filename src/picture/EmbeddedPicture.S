// The picture file, copied byte for byte into read-only data; MORVEK_PICTURE_FILE is its path.
        .section .rodata
        .global EMBEDDED_PICTURE
        .type EMBEDDED_PICTURE, @object
        .balign 16
EMBEDDED_PICTURE:
        .incbin MORVEK_PICTURE_FILE
embeddedPictureEnd:
        .size EMBEDDED_PICTURE, embeddedPictureEnd - EMBEDDED_PICTURE

        .global EMBEDDED_PICTURE_SIZE
        .type EMBEDDED_PICTURE_SIZE, @object
        .balign 4
EMBEDDED_PICTURE_SIZE:
        .long embeddedPictureEnd - EMBEDDED_PICTURE
        .size EMBEDDED_PICTURE_SIZE, 4

// No executable stack for the program that links this in.
        .section .note.GNU-stack, "", @progbits
