; A cassette loader of its own, as some games have: loaded by the ROM's CLOAD and started by its
; auto-run, it switches the motor on and reads the next program of the tape from the VIA itself,
; never through the ROM: each bit is the time between two rising edges on CB1 (timer 2 restarted
; at each, a 1 when its high byte is still $FE or more), bytes found as the ROM finds them (bits
; shifted in until they make $16, then start bit, eight bits and parity), the header and name
; skipped, the data stored where the header says. It then writes "LOADED" and the sum of the data
; bytes (four hex digits) on the second row of the screen and stops there.
; Built with: cl65 -t none --start-addr 0x0600 -o custom_loader.bin custom_loader.s

ORB   = $0300
T2L   = $0308
T2H   = $0309
PCR   = $030C
IFR   = $030D
IER   = $030E
SCREEN = $BB80 + 40

ptr   = $F0        ; where the next data byte goes
last  = $F2        ; the data's last address
sum   = $F4
byte  = $F6
tmp   = $F7

        sei
        lda #$7F
        sta IER             ; no interrupts: the ROM's handler reads the keyboard through the VIA
        lda #$10
        sta PCR             ; CB1 on rising edges
        lda ORB
        ora #$40
        sta ORB             ; the motor on
        lda #$FF
        sta T2L

; Bit by bit until the last eight make a sync byte $16, then bytes until $24.
find:   jsr period
        ror byte
        lda byte
        cmp #$16
        bne find
sync:   jsr read
        cmp #$16
        beq sync
        cmp #$24
        bne find

; The header: end (high, low) at 4-5 and start at 6-7 of its nine bytes.
        ldx #0
header: jsr read
        sta $E0,x
        inx
        cpx #9
        bne header
        lda $E4
        sta last+1
        lda $E5
        sta last
        lda $E6
        sta ptr+1
        lda $E7
        sta ptr
name:   jsr read
        bne name

        lda #0
        sta sum
        sta sum+1
data:   jsr read
        ldy #0
        sta (ptr),y
        clc
        adc sum
        sta sum
        bcc nocarry
        inc sum+1
nocarry:
        lda ptr
        cmp last
        bne next
        lda ptr+1
        cmp last+1
        beq done
next:   inc ptr
        bne data
        inc ptr+1
        jmp data

done:   lda ORB
        and #$BF
        sta ORB             ; the motor off
        ldx #0
text:   lda message,x
        beq digits
        sta SCREEN,x
        inx
        bne text
digits: lda sum+1
        jsr hex
        lda sum
        jsr hex
stop:   jmp stop

; A in hexadecimal at SCREEN,x on.
hex:    pha
        lsr a
        lsr a
        lsr a
        lsr a
        jsr digit
        pla
        and #$0F
digit:  cmp #10
        bcc decimal
        adc #6
decimal:
        adc #'0'
        sta SCREEN,x
        inx
        rts

; One byte: ones passed over until a start bit, eight bits from bit 0 up, then the parity bit.
read:   jsr period
        bcs read
        ldy #8
rbit:   jsr period
        ror byte
        dey
        bne rbit
        jsr period
        lda byte
        rts

; One bit in carry: the time since the last rising edge, short (1) or long (0). A and the flags
; change, X and Y do not.
period: lda IFR
        and #$10
        beq period
        lda ORB             ; reading port B clears the CB1 flag
        lda T2H             ; how far timer 2 came down since the last edge
        sta tmp
        lda #$FF
        sta T2H             ; restarts it from $FFFF
        lda tmp
        cmp #$FE            ; at most some 512 cycles: a short period
        rts

message: .byte "LOADED ", 0
