; quorvane's own firmware for the Oric's 16 KiB ROM slot (0xC000-0xFFFF).
;
; It sets the machine up as a ROM does (stack, VIA, sound chip, character sets, text screen),
; shows a welcome screen, plays a three-note tune, and then echoes what is typed. The
; keyboard is scanned and the sound is sequenced in the timer interrupt, 100 times a second;
; the main program owns the screen. Ctrl+H shows a HIRES test picture until the next key.
;
; It calls no routine of the Oric's own ROMs and its reset vector is neither of theirs, so
; the emulator's tape traps leave this image alone.

        .setcpu "6502"

        .include "hardware.inc"
        .include "firmware_version.inc"

; The 6522's timer 1 free-running sets its flag every latch + 2 cycles.
TIMER_PERIOD    = 10000         ; cycles between interrupts: 100 per second at 1 MHz
TIMER_LATCH     = TIMER_PERIOD - 2

; The text screen: a blue bar on row 0, the welcome texts, a typing area, a blue bar on
; row 27 whose last cell holds the text mode attribute.
FIRST_TYPING_ROW = 15
LAST_TYPING_ROW = 26
FIRST_TYPING_COLUMN = 2         ; columns 0 and 1 hold each row's paper and ink
TEXT_SAVE       = $0400         ; the text screen while the HIRES picture is shown

; Key codes handed from the interrupt to the main program.
KEY_RETURN      = $0D
KEY_ESCAPE      = $1B
KEY_LEFT        = $1C
KEY_RIGHT       = $1D
KEY_UP          = $1E
KEY_DOWN        = $1F
KEY_DELETE      = $7F
KEY_HIRES       = 'h' & $1F     ; Ctrl+H
KEY_BUFFER_SIZE = 8             ; a power of two; one slot stays free
NO_KEY          = $FF
MODIFIER_COLUMN = %00010000     ; column 4 holds Ctrl, both Shifts and the Alt keys, nothing else
REPEAT_DELAY    = 50            ; ticks before a held key repeats
REPEAT_RATE     = 10            ; ticks between repeats

; Sound: the tune on channel A, the key tone on channel B.
MIXER_TONES_AB  = %01111100     ; tones A and B on, C and all noise off, port A (columns) out
CLICK_PERIOD    = 71            ; 1 MHz / (16 x 71): 880 Hz
CLICK_AMPLITUDE = 10
CLICK_TICKS     = 4
TUNE_AMPLITUDE  = 12

.macro SET_WORD address, value
        lda #<(value)
        sta address
        lda #>(value)
        sta address+1
.endmacro

.macro COPY from, to, count
        SET_WORD src, from
        SET_WORD dst, to
        SET_WORD len, count
        jsr mem_copy
.endmacro

; A fill stores the first byte and copies it one address up, byte after byte.
.macro FILL to, count, value
        lda #value
        sta to
        COPY to, to + 1, count - 1
.endmacro

        .zeropage
; Used by the main program only.
src:            .res 2
dst:            .res 2
len:            .res 2
cursor_line:    .res 2          ; start of the cursor's row
cursor_row:     .res 1
cursor_column:  .res 1
picture_line:   .res 1
picture_phase:  .res 1          ; picture_line mod 6
; Used by the interrupt only.
kb_matrix:      .res 8          ; bit c of byte r: the key at row r, column c is down
kb_previous:    .res 8          ; the matrix of the scan before
kb_shift:       .res 1
kb_ctrl:        .res 1
kb_new:         .res 1
kb_column:      .res 1
kb_column_select: .res 1
kb_row_bits:    .res 1
kb_repeat_key:  .res 1          ; row * 8 + column, or NO_KEY
kb_repeat_count: .res 1
click_ticks:    .res 1
tune_ticks:     .res 1          ; 0 once the tune is over
tune_index:     .res 1
; Written by the interrupt (key_buffer, key_head) and by the main program (key_tail).
key_buffer:     .res KEY_BUFFER_SIZE
key_head:       .res 1
key_tail:       .res 1

        .code

; ---------------------------------------------------------------------------------------
; Start-up. Also the target of the warm reset key, which restarts the firmware.

reset:
        sei                     ; the processor leaves reset with interrupts enabled
        cld
        ldx #$FF
        txs
        lda #0
        tax
@clear_zero_page:
        sta $00,x
        inx
        bne @clear_zero_page

        jsr via_init
        jsr ay_init
        jsr charsets_init
        jsr screen_init

        lda #FIRST_TYPING_COLUMN
        sta cursor_column
        ldx #FIRST_TYPING_ROW
        stx cursor_row
        jsr set_cursor_line
        lda #NO_KEY
        sta kb_repeat_key
        lda #1
        sta tune_ticks          ; the first tick starts the tune

        lda #<TIMER_LATCH
        sta VIA_T1CL
        lda #>TIMER_LATCH
        sta VIA_T1CH            ; starts timer 1
        lda #IER_SET | IFR_T1
        sta VIA_IER
        cli

main_loop:
        jsr show_cursor
        jsr get_key
        pha
        jsr hide_cursor
        pla
        cmp #KEY_HIRES
        beq @hires
        cmp #KEY_RETURN
        beq @return
        cmp #KEY_DELETE
        beq @delete
        cmp #' '
        bcc main_loop           ; other control keys do nothing here
        jsr put_char
        jmp main_loop
@hires:
        jsr hires_test
        jmp main_loop
@return:
        jsr new_line
        jmp main_loop
@delete:
        jsr delete_char
        jmp main_loop

; ---------------------------------------------------------------------------------------
; Hardware set-up.

via_init:
        lda #IER_ALL
        sta VIA_IER             ; no interrupt source until the timer runs
        sta VIA_IFR
        lda #PCR_AY_IDLE
        sta VIA_PCR
        lda #PORTB_IDLE
        sta VIA_ORB             ; printer strobe high before port B drives it
        lda #PORTB_DIRECTIONS
        sta VIA_DDRB
        lda #0
        sta VIA_ORA
        lda #$FF
        sta VIA_DDRA            ; port A drives the sound chip's bus
        lda #ACR_T1_FREE_RUN
        sta VIA_ACR
        rts

ay_init:
        ldx #AY_REGISTER_COUNT - 1
@register:
        lda ay_initial,x
        jsr ay_write
        dex
        bpl @register
        rts

; Writes A into sound-chip register X through port A and the bus-control lines.
; Keeps A, X and Y. The main program calls it only before interrupts are enabled, so
; the interrupt's own writes never split a register selection from its data.
ay_write:
        stx VIA_ORA
        pha
        lda #PCR_AY_LATCH
        sta VIA_PCR
        lda #PCR_AY_IDLE
        sta VIA_PCR
        pla
        sta VIA_ORA
        pha
        lda #PCR_AY_WRITE
        sta VIA_PCR
        lda #PCR_AY_IDLE
        sta VIA_PCR
        pla
        rts

; Both text-mode character sets from the font; codes below 32 are blank.
charsets_init:
        FILL STANDARD_CHARSET, FONT_FIRST_CODE * 8, 0
        COPY font, STANDARD_CHARSET + FONT_FIRST_CODE * 8, FONT_GLYPH_COUNT * 8
        FILL ALTERNATE_CHARSET, FONT_FIRST_CODE * 8, 0
        COPY font, ALTERNATE_CHARSET + FONT_FIRST_CODE * 8, (ALTERNATE_GLYPHS - FONT_FIRST_CODE) * 8
        rts

; Every row white on black and blank, then the welcome texts.
screen_init:
        ldx #TEXT_ROWS - 1
@row:
        lda row_low,x
        sta dst
        lda row_high,x
        sta dst+1
        ldy #TEXT_COLUMNS - 1
        lda #' '
@blank:
        sta (dst),y
        dey
        cpy #1
        bne @blank
        lda #ATTR_INK + WHITE
        sta (dst),y
        dey
        lda #ATTR_PAPER + BLACK
        sta (dst),y
        dex
        bpl @row
        SET_WORD src, welcome_texts
        jmp print_records

; ---------------------------------------------------------------------------------------
; Memory helpers (main program).

; Copies len bytes from src to dst, lowest address first, so a copy to a higher address
; that overlaps its source repeats the source's first bytes (FILL relies on this).
mem_copy:
        ldy #0
        ldx len+1
        beq @tail
@page:
        lda (src),y
        sta (dst),y
        iny
        bne @page
        inc src+1
        inc dst+1
        dex
        bne @page
@tail:
        ldx len
        beq @done
@byte:
        lda (src),y
        sta (dst),y
        iny
        dex
        bne @byte
@done:
        rts

; Writes the records at src onto the text screen. A record is a row, a column and the
; bytes to store from there, ended by 0; a row of $FF ends the list.
print_records:
        ldy #0
        lda (src),y
        bmi @done
        tax
        iny
        lda (src),y
        clc
        adc row_low,x
        sta dst
        lda row_high,x
        adc #0
        sta dst+1
        lda src
        clc
        adc #2
        sta src
        bcc @text
        inc src+1
@text:
        ldy #0
@byte:
        lda (src),y
        beq @end
        sta (dst),y
        iny
        bne @byte
@end:
        iny                     ; past the terminator
        tya
        clc
        adc src
        sta src
        bcc print_records
        inc src+1
        jmp print_records
@done:
        rts

; ---------------------------------------------------------------------------------------
; The typing area (main program).

; Waits for the next key code from the interrupt and returns it in A.
get_key:
        ldx key_tail
@wait:
        cpx key_head
        beq @wait
        lda key_buffer,x
        pha
        inx
        txa
        and #KEY_BUFFER_SIZE - 1
        sta key_tail
        pla
        rts

; The cursor is the cell at its position in inverse video.
show_cursor:
        ldy cursor_column
        lda (cursor_line),y
        ora #INVERSE
        sta (cursor_line),y
        rts

hide_cursor:
        ldy cursor_column
        lda (cursor_line),y
        and #<~INVERSE
        sta (cursor_line),y
        rts

put_char:
        ldy cursor_column
        sta (cursor_line),y
        iny
        sty cursor_column
        cpy #TEXT_COLUMNS
        bcs new_line
        rts

new_line:
        lda #FIRST_TYPING_COLUMN
        sta cursor_column
        ldx cursor_row
        cpx #LAST_TYPING_ROW
        bcs scroll_up
        inx
        stx cursor_row
; Points cursor_line at row X.
set_cursor_line:
        lda row_low,x
        sta cursor_line
        lda row_high,x
        sta cursor_line+1
        rts

; Moves the typing area up one row and blanks its last row, where the cursor stays.
scroll_up:
        ldx #FIRST_TYPING_ROW
@row:
        lda row_low,x
        sta dst
        lda row_high,x
        sta dst+1
        lda row_low+1,x
        sta src
        lda row_high+1,x
        sta src+1
        ldy #TEXT_COLUMNS - 1
@copy:
        lda (src),y
        sta (dst),y
        dey
        bpl @copy
        inx
        cpx #LAST_TYPING_ROW
        bcc @row
        ldy #TEXT_COLUMNS - 1
        lda #' '
@blank:
        sta (cursor_line),y
        dey
        cpy #FIRST_TYPING_COLUMN - 1
        bne @blank
        rts

; Erases the character left of the cursor; it stops at the start of the row.
delete_char:
        ldy cursor_column
        cpy #FIRST_TYPING_COLUMN
        beq @done
        dey
        sty cursor_column
        lda #' '
        sta (cursor_line),y
@done:
        rts

; ---------------------------------------------------------------------------------------
; The HIRES test picture (main program). The bitmap covers the text-mode character sets
; and most of the text screen, so both are saved or rebuilt around it.

hires_test:
        COPY TEXT_SCREEN, TEXT_SAVE, TEXT_SCREEN_SIZE
        FILL HIRES_STANDARD_CHARSET, FONT_FIRST_CODE * 8, 0
        COPY font, HIRES_STANDARD_CHARSET + FONT_FIRST_CODE * 8, FONT_GLYPH_COUNT * 8
        FILL TEXT_SCREEN + 25 * TEXT_COLUMNS, 3 * TEXT_COLUMNS, ' '
        SET_WORD src, hires_texts
        jsr print_records       ; the caption and, in the last cell, the hires mode attribute
        jsr draw_test_picture
        jsr get_key             ; any key goes back to text
        jsr charsets_init
        COPY TEXT_SAVE, TEXT_SCREEN, TEXT_SCREEN_SIZE ; with the text mode attribute
        rts

; Lines 0-99: eight colour bars. Lines 100-149: a checkerboard of single pixels, lines
; 150-199: diagonal lines, both in an ink that changes every eight lines from line 100.
draw_test_picture:
        SET_WORD dst, HIRES_SCREEN
        lda #0
        sta picture_line
        sta picture_phase
@line:
        lda picture_line
        cmp #100
        bcs @pattern
        ldy #TEXT_COLUMNS - 1
@bar:
        lda colour_bars,y
        sta (dst),y
        dey
        bpl @bar
        bmi @next
@pattern:
        sec
        sbc #100
        lsr
        lsr
        lsr
        and #7
        tax
        lda pattern_inks,x
        ldy #0
        sta (dst),y
        lda picture_line
        cmp #150
        bcs @diagonal
        and #1
        tax
        lda checker_bytes,x
        jmp @fill
@diagonal:
        ldx picture_phase
        lda diagonal_bytes,x
@fill:
        ldy #TEXT_COLUMNS - 1
@cell:
        sta (dst),y
        dey
        bne @cell
@next:
        lda dst
        clc
        adc #TEXT_COLUMNS
        sta dst
        bcc @phase
        inc dst+1
@phase:
        ldx picture_phase
        inx
        cpx #6
        bcc @keep_phase
        ldx #0
@keep_phase:
        stx picture_phase
        inc picture_line
        lda picture_line
        cmp #HIRES_LINES
        bcc @line
        rts

; ---------------------------------------------------------------------------------------
; The timer interrupt: sound first, then the keyboard.

irq:
        pha
        txa
        pha
        tya
        pha
        tsx
        lda $0104,x             ; the status pushed by the interrupt or BRK
        and #%00010000
        bne @brk
        bit VIA_IFR
        bvc @return             ; not timer 1
        lda VIA_T1CL            ; acknowledges timer 1
        jsr sound_tick
        jsr keyboard_scan
@return:
        pla
        tay
        pla
        tax
        pla
        rti
@brk:
        jmp reset               ; only a stray jump into empty ROM executes BRK

sound_tick:
        lda click_ticks
        beq @tune
        dec click_ticks
        bne @tune
        lda #0
        ldx #AY_AMPLITUDE_B
        jsr ay_write
@tune:
        lda tune_ticks
        beq @done
        dec tune_ticks
        bne @done
        ldy tune_index
        lda tune+3,y
        beq @end
        sta tune_ticks
        lda tune,y
        ldx #AY_TONE_A_FINE
        jsr ay_write
        lda tune+1,y
        ldx #AY_TONE_A_COARSE
        jsr ay_write
        lda tune+2,y
        ldx #AY_AMPLITUDE_A
        jsr ay_write
        tya
        clc
        adc #4
        sta tune_index
        rts
@end:
        lda #0
        ldx #AY_AMPLITUDE_A
        jsr ay_write
@done:
        rts

; Reads the whole matrix into kb_matrix: with every column selected (register 14 = 0) each
; row is sensed once; only a row with a key down is then scanned column by column.
keyboard_scan:
        lda #0
        ldx #AY_IO_PORT
        jsr ay_write
        ldy #7
@row:
        tya
        ora #PORTB_IDLE
        sta VIA_ORB
        lda VIA_ORB
        and #PORTB_KEY_SENSE
        beq @store
        jsr scan_columns
@store:
        sta kb_matrix,y
        dey
        bpl @row

        lda kb_matrix+4         ; left Shift
        ora kb_matrix+7         ; right Shift
        and #MODIFIER_COLUMN
        sta kb_shift
        lda kb_matrix+2         ; Ctrl
        and #MODIFIER_COLUMN
        sta kb_ctrl

; Every key that went down since the last scan, row 0 first, gives its code.
        ldy #0
@new_row:
        lda kb_previous,y
        eor #$FF
        and kb_matrix,y
        and #<~MODIFIER_COLUMN
        beq @next_row
        sta kb_new
        ldx #0
@new_column:
        lsr kb_new
        bcc @not_this
        stx kb_column
        tya
        asl
        asl
        asl
        ora kb_column
        jsr key_pressed
        ldx kb_column
@not_this:
        inx
        lda kb_new
        bne @new_column
@next_row:
        iny
        cpy #8
        bne @new_row

; The last key pressed repeats while it is held, printable keys and Delete only.
        lda kb_repeat_key
        bmi @remember
        lsr
        lsr
        lsr
        tay
        lda kb_repeat_key
        and #7
        tax
        lda kb_matrix,y
        and column_bits,x
        beq @released
        dec kb_repeat_count
        bne @remember
        lda #REPEAT_RATE
        sta kb_repeat_count
        lda kb_repeat_key
        jsr key_code
        cmp #' '
        bcc @remember
        jsr queue_key
        jmp @remember
@released:
        lda #NO_KEY
        sta kb_repeat_key
@remember:
        ldy #7
@copy:
        lda kb_matrix,y
        sta kb_previous,y
        dey
        bpl @copy
        rts

; Port B selects row Y; returns in A the row's keys, bit c for column c. Keeps Y.
scan_columns:
        lda #%11111110          ; column 0
        sta kb_column_select
@column:
        lda kb_column_select
        ldx #AY_IO_PORT
        jsr ay_write            ; the sense line follows the new selection at once
        lda VIA_ORB
        and #PORTB_KEY_SENSE
        cmp #1                  ; carry set when the key is down
        ror kb_row_bits         ; after eight columns column 0 is in bit 0
        sec
        rol kb_column_select    ; the next column; the carry clears after column 7
        bcs @column
        lda #0
        jsr ay_write            ; every column again for the rows still to sense
        lda kb_row_bits
        rts

; A = row * 8 + column of a key gone down. Keeps Y.
key_pressed:
        sta kb_repeat_key
        ldx #REPEAT_DELAY
        stx kb_repeat_count
        jsr key_code
; Queues key code A for the main program and sounds the key tone. Keeps Y.
queue_key:
        ldx key_head
        sta key_buffer,x
        inx
        txa
        and #KEY_BUFFER_SIZE - 1
        cmp key_tail
        beq @tone               ; full: the key is dropped
        sta key_head
@tone:
        lda #CLICK_AMPLITUDE
        ldx #AY_AMPLITUDE_B
        jsr ay_write
        lda #CLICK_TICKS
        sta click_ticks
        rts

; A = row * 8 + column; returns the key's code under the current Shift and Ctrl. Ctrl
; turns the codes from $40 up into control codes (Ctrl+H is 8) and leaves the others.
key_code:
        tax
        lda kb_ctrl
        bne @ctrl
        lda kb_shift
        bne @shift
        lda keys_plain,x
        rts
@shift:
        lda keys_shifted,x
        rts
@ctrl:
        lda keys_plain,x
        cmp #$40
        bcc @done
        and #$1F
@done:
        rts

; ---------------------------------------------------------------------------------------
; Tables and texts.

        .rodata

row_low:
        .repeat TEXT_ROWS, row
        .byte <(TEXT_SCREEN + row * TEXT_COLUMNS)
        .endrepeat
row_high:
        .repeat TEXT_ROWS, row
        .byte >(TEXT_SCREEN + row * TEXT_COLUMNS)
        .endrepeat

column_bits:
        .byte $01, $02, $04, $08, $10, $20, $40, $80

; Sound registers 0 to 13: silent, the key tone's pitch preset on channel B.
ay_initial:
        .byte 0, 0, <CLICK_PERIOD, >CLICK_PERIOD, 0, 0, 0, MIXER_TONES_AB, 0, 0, 0, 0, 0, 0

; The start-up tune on channel A: tone period (fine, coarse), amplitude, ticks; 0 ticks ends.
; C5, E5 and G5 (periods 119, 95, 80: 525, 658 and 781 Hz), with short rests between.
tune:
        .byte 119, 0, TUNE_AMPLITUDE, 15
        .byte 119, 0, 0, 5
        .byte 95, 0, TUNE_AMPLITUDE, 15
        .byte 95, 0, 0, 5
        .byte 80, 0, TUNE_AMPLITUDE, 30
        .byte 0, 0, 0, 0

; Key codes by matrix position (row * 8 + column), PC-style: letters in small capitals
; without Shift. Column 4 holds the modifiers and produces no code.
keys_plain:
        .byte "7", "n", "5", "v", 0, "1", "x", "3"
        .byte "j", "t", "r", "f", 0, KEY_ESCAPE, "q", "d"
        .byte "m", "6", "b", "4", 0, "z", "2", "c"
        .byte "k", "9", ";", "-", 0, $5C, $5C, $27          ; backslash twice, apostrophe
        .byte " ", ",", ".", KEY_UP, 0, KEY_LEFT, KEY_DOWN, KEY_RIGHT
        .byte "u", "i", "o", "p", 0, KEY_DELETE, "]", "["
        .byte "y", "h", "g", "e", 0, "a", "s", "w"
        .byte "8", "l", "0", "/", 0, KEY_RETURN, "`", "="
keys_shifted:
        .byte "&", "N", "%", "V", 0, "!", "X", "#"
        .byte "J", "T", "R", "F", 0, KEY_ESCAPE, "Q", "D"
        .byte "M", "^", "B", "$", 0, "Z", "@", "C"
        .byte "K", "(", ":", "_", 0, "|", "|", $22           ; double quote
        .byte " ", "<", ">", KEY_UP, 0, KEY_LEFT, KEY_DOWN, KEY_RIGHT
        .byte "U", "I", "O", "P", 0, KEY_DELETE, "}", "{"
        .byte "Y", "H", "G", "E", 0, "A", "S", "W"
        .byte "*", "L", ")", "?", 0, KEY_RETURN, "~", "+"

.macro TITLE
        .byte ATTR_DOUBLE
        .byte ATTR_INK + RED, "Q", ATTR_INK + YELLOW, "U", ATTR_INK + GREEN, "O", ATTR_INK + CYAN, "R"
        .byte ATTR_INK + MAGENTA, "V", ATTR_INK + WHITE, "A", ATTR_INK + RED, "N", ATTR_INK + YELLOW, "E"
        .byte 0
.endmacro

TITLE_COLUMN    = 11
VERSION_TEXT_LENGTH = .strlen("Version ") + .strlen(FIRMWARE_VERSION)
VERSION_COLUMN  = FIRST_TYPING_COLUMN + (TEXT_COLUMNS - FIRST_TYPING_COLUMN - VERSION_TEXT_LENGTH) / 2

welcome_texts:
        .byte 0, 0, ATTR_PAPER + BLUE, ATTR_INK + WHITE, "quorvane - free firmware for the Oric", 0
        .byte 2, TITLE_COLUMN           ; double height: the top halves on row 2,
        TITLE
        .byte 3, TITLE_COLUMN           ; the bottom halves on row 3
        TITLE
        .byte 5, 1, ATTR_INK + CYAN, 0
        .byte 5, VERSION_COLUMN, "Version ", FIRMWARE_VERSION, 0
        .byte 7, 1, ATTR_INK + YELLOW, "F1  menu     F8  reset", 0
        .byte 8, 1, ATTR_INK + YELLOW, "F10 quit     Print Screen: screenshot", 0
        .byte 10, 1, ATTR_INK + GREEN, "Real ROMs, such as BASIC, go in", 0
        .byte 11, 1, ATTR_INK + GREEN, "quorvane.ini (AtmosRom=, Oric1Rom=).", 0
        .byte 13, 1, ATTR_INK + MAGENTA, "Type away. Ctrl+H: HIRES test picture", 0
        .byte 27, 0, ATTR_PAPER + BLUE, 0
        .byte 27, TEXT_COLUMNS - 1, ATTR_TEXT_MODE, 0
        .byte $FF

; The three text rows under the HIRES picture; they use the font copied to 0x9800.
hires_texts:
        .byte 26, 0, ATTR_PAPER + BLUE, ATTR_INK + WHITE, "HIRES test picture - press any key", 0
        .byte 27, TEXT_COLUMNS - 1, ATTR_HIRES_MODE, 0
        .byte $FF

.macro BAR colour
        .byte ATTR_PAPER + colour, HIRES_PIXELS, HIRES_PIXELS, HIRES_PIXELS, HIRES_PIXELS
.endmacro
colour_bars:
        BAR WHITE
        BAR YELLOW
        BAR CYAN
        BAR GREEN
        BAR MAGENTA
        BAR RED
        BAR BLUE
        BAR BLACK

pattern_inks:
        .byte ATTR_INK + WHITE, ATTR_INK + YELLOW, ATTR_INK + CYAN, ATTR_INK + GREEN
        .byte ATTR_INK + MAGENTA, ATTR_INK + RED, ATTR_INK + BLUE, ATTR_INK + WHITE
checker_bytes:
        .byte HIRES_PIXELS | %010101, HIRES_PIXELS | %101010
diagonal_bytes:
        .byte HIRES_PIXELS | %100000, HIRES_PIXELS | %010000, HIRES_PIXELS | %001000
        .byte HIRES_PIXELS | %000100, HIRES_PIXELS | %000010, HIRES_PIXELS | %000001

font:
        .include "font6x8.inc"

        .segment "VECTORS"
        .word reset             ; NMI: the warm reset key
        .word reset
        .word irq

; The emulator recognises the Atmos and Oric-1 ROMs by these reset vectors and patches them.
        .assert reset <> $F88F && reset <> $F42D, error, "the reset vector must not be a real ROM's"
