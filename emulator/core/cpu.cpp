// The 6502 interpreter. Dispatch is threaded: every operation ends with its own copy of the
// epilogue and of the jump to the next operation, so the common path has no call, no return
// and no switch. A, X, Y, the lazy N/Z and the fetch position live in locals of CpuRun; S, C,
// V and StatusByte live in Cpu, where the page-3 operations and the scheduler share them.
#include "core/cpu.h"

#include "core/scheduler.h"

CpuRegistersRecord Cpu = {0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0};
void (*SliceEndHandler)() = RunScheduler;

namespace {
ServiceResult DropHostRequests() {
    ClearRequest(0xFE00);
    return ServiceResult::Continue;
}
bool NoTrap(uint16_t) {
    return false;
}
} // namespace
ServiceResult (*RequestHandler)() = DropHostRequests;
bool (*TrapHandler)(uint16_t address) = NoTrap;
bool InstructionWatchOn;
void (*InstructionWatch)();
bool ResumeThroughEpilogue;
uint32_t InterruptsTaken;

#define QV_INLINE inline __attribute__((always_inline))

namespace {

// N and Z are kept as one value: Z is set when its low byte is zero, N when bit 7 or bit 8 is
// set. A plain result byte gives both as the 6502 defines them; BIT and a pulled status, which
// can have N and Z set together, use bit 8 for N.
QV_INLINE uint32_t NzFromFlags(uint32_t n, uint32_t z) {
    return (n << 8) | (z ^ 1);
}
QV_INLINE uint32_t NFlag(uint32_t nz) {
    return (nz & 0x180) != 0;
}
QV_INLINE uint32_t ZFlag(uint32_t nz) {
    return (nz & 0xFF) == 0;
}

QV_INLINE uint32_t ComposeStatus(uint32_t nz, uint32_t breakFlag) {
    return (NFlag(nz) << 7) | (static_cast<uint32_t>(Cpu.V) << 6) | (Cpu.StatusByte & 0x2Cu) |
           (breakFlag << 4) | (ZFlag(nz) << 1) | Cpu.C;
}

QV_INLINE bool InPage3(uint32_t address) {
    return address - 0x300 < 0x100;
}
// The upper area is decided by page: the address's high byte against RomThreshold's.
QV_INLINE bool InUpperArea(uint32_t address) {
    return (address | 0xFF) >= RomThreshold;
}

// Set while CpuStep runs: the end of its one-instruction slice leaves the loop.
bool Stepping;

// A page-3 access is made in its own cycle of the instruction, `before` cycles after the
// instruction's first: a read's or a write's last cycle; a read-modify-write reads in its
// third cycle from the end and writes in its last. The device sees CycleBudget count to that
// cycle, so its CurrentCycle is the access's, and the events that take effect in that cycle
// or earlier are served first, as on the machine, where they happen before the access.
__attribute__((noinline)) void ServeEventsBeforeTheAccess() {
    --CycleBudget; // as if the access cycle had run: the pass serves every event up to it
    SliceEndHandler();
    ++CycleBudget;
}
QV_INLINE void EnterAccessCycle(int32_t budget, int32_t before) {
    CycleBudget = budget - before;
    if (__builtin_expect(budget <= before, 0)) ServeEventsBeforeTheAccess();
}

// The loop keeps CycleBudget in a local; it is stored before and reloaded after every call
// that may look at it or change it (page-3 operations, traps, the scheduler, requests).
// `cycles` is the instruction's length: its data access is its last cycle.
QV_INLINE uint32_t ReadData(const uint8_t* mem, uint32_t address, int32_t& budget, int32_t cycles) {
    if (__builtin_expect(InPage3(address), 0)) {
        EnterAccessCycle(budget, cycles - 1);
        const uint32_t value = IoReadHandlers[address - 0x300](static_cast<uint16_t>(address));
        budget = CycleBudget + cycles - 1;
        return value;
    }
    if (InUpperArea(address)) return mem[address + UpperReadOffset];
    return mem[address];
}

QV_INLINE void WriteData(uint8_t* mem, uint32_t address, uint32_t value, int32_t& budget, int32_t cycles) {
    if (__builtin_expect(InPage3(address), 0)) {
        EnterAccessCycle(budget, cycles - 1);
        IoWriteHandlers[address - 0x300](static_cast<uint16_t>(address), static_cast<uint8_t>(value));
        budget = CycleBudget + cycles - 1;
    } else if (InUpperArea(address))
        mem[address + UpperWriteOffset] = static_cast<uint8_t>(value);
    else
        mem[address] = static_cast<uint8_t>(value);
}

QV_INLINE void PushByte(uint8_t* mem, uint32_t value) {
    mem[0x100 + Cpu.S] = static_cast<uint8_t>(value);
    --Cpu.S;
}

QV_INLINE uint32_t PullByte(const uint8_t* mem) {
    ++Cpu.S;
    return mem[0x100 + Cpu.S];
}

// The two bytes of a stack word are consecutive bytes of memory, like a zero-page pointer.
QV_INLINE void PushWord(uint8_t* mem, uint32_t value) {
    const uint32_t at = 0x100 + static_cast<uint8_t>(Cpu.S - 1);
    mem[at] = static_cast<uint8_t>(value);
    mem[at + 1] = static_cast<uint8_t>(value >> 8);
    Cpu.S = static_cast<uint8_t>(Cpu.S - 2);
}

QV_INLINE uint32_t PullWord(const uint8_t* mem) {
    const uint32_t at = 0x100 + static_cast<uint8_t>(Cpu.S + 1);
    Cpu.S = static_cast<uint8_t>(Cpu.S + 2);
    return mem[at] | (mem[at + 1] << 8);
}

QV_INLINE uint32_t VectorAt(const uint8_t* mem, uint32_t address) {
    return mem[address + UpperReadOffset] | (mem[address + 1 + UpperReadOffset] << 8);
}

// Decimal arithmetic, for ADC, SBC and their undocumented companions with D set. V, which
// decimal mode leaves undefined, is the binary operation's overflow.
__attribute__((noinline)) uint32_t DecimalAdd(uint32_t a, uint32_t m) {
    const uint32_t s = a + m + Cpu.C;
    const bool carry = s > 0xFF;
    const bool halfCarry = (a & 15) + (m & 15) + Cpu.C > 15;
    const uint32_t plain = s & 0xFF;
    Cpu.V = ((~(a ^ m) & (a ^ s)) >> 7) & 1;
    uint32_t r = plain;
    if ((r & 15) > 9 || halfCarry) r = (r + 6) & 0xFF;
    if (plain > 0x99 || carry) {
        r = (r + 0x60) & 0xFF;
        Cpu.C = 1;
    } else {
        Cpu.C = 0;
    }
    return r;
}

__attribute__((noinline)) uint32_t DecimalSubtract(uint32_t a, uint32_t m) {
    const int32_t b = 1 - Cpu.C;
    const int32_t d = static_cast<int32_t>(a) - static_cast<int32_t>(m) - b;
    const bool borrow = d < 0;
    const bool halfBorrow = static_cast<int32_t>(a & 15) - static_cast<int32_t>(m & 15) - b < 0;
    const uint32_t plain = static_cast<uint32_t>(d) & 0xFF;
    Cpu.V = (((a ^ m) & (a ^ plain)) >> 7) & 1;
    uint32_t r = plain;
    uint32_t k = 0;
    if ((r & 15) > 9 || halfBorrow) {
        if (borrow || r < 6) k = 1;
        r = (r - 6) & 0xFF;
    }
    if (plain > 0x99 || borrow) {
        r = (r - 0x60) & 0xFF;
        k = 1;
    }
    Cpu.C = static_cast<uint8_t>(1 - k);
    return r;
}

// The regions of MemoryImage a branch stays in: main RAM, and each 16 KiB slot above it.
QV_INLINE bool SameRegion(uintptr_t from, uintptr_t to) {
    if (to >= MemoryImageSize) return false;
    if (from < 0x10000 || to < 0x10000) return (from < 0x10000) == (to < 0x10000);
    return (from >> 14) == (to >> 14);
}

// A taken branch that would leave its region (past 0xFFFF or below 0x0000 in RAM, off either
// end of a slot, out of MemoryImage) wraps as a 16-bit address and is resolved like a jump,
// so it lands where the 6502's own program counter would. The region is the operand's: when
// the operand is a region's last byte, next is already past it.
__attribute__((noinline)) uint32_t StrayBranchTarget(uint32_t next, uint32_t target) {
    const uint16_t address = static_cast<uint16_t>(ProgramCounterAt(next - 1) + 1 + (target - next));
    return ResolveTarget(address, TargetRule::Jump);
}

} // namespace

void CpuSetProgramCounter(uint16_t target, TargetRule rule) {
    Cpu.PC = target;
    Cpu.FetchPosition = ResolveTarget(target, rule);
}

uint16_t ReadVector(uint16_t address) {
    return static_cast<uint16_t>(VectorAt(MemoryImage, address));
}
void CpuPushByte(uint8_t value) {
    PushByte(MemoryImage, value);
}
uint8_t CpuPullByte() {
    return static_cast<uint8_t>(PullByte(MemoryImage));
}
void CpuPushWord(uint16_t value) {
    PushWord(MemoryImage, value);
}
uint16_t CpuPullWord() {
    return static_cast<uint16_t>(PullWord(MemoryImage));
}

uint8_t CpuComposeStatus(bool breakFlag) {
    return static_cast<uint8_t>(ComposeStatus(NzFromFlags(Cpu.N, Cpu.Z), breakFlag ? 1 : 0));
}

void CpuUnpackStatus(uint8_t value) {
    Cpu.StatusByte = value | 0x30;
    Cpu.C = value & 1;
    Cpu.V = (value >> 6) & 1;
    Cpu.N = value >> 7;
    Cpu.Z = (value >> 1) & 1;
}

namespace {
// The scheduler does not run while stepping: a page-3 access, which would serve the events
// due by its cycle, meets a slice end that does nothing.
void NoSliceEnd() {}
} // namespace

uint32_t CpuStep() {
    Stepping = true;
    void (*const sliceEnd)() = SliceEndHandler;
    SliceEndHandler = NoSliceEnd;
    CycleBudget = 0;
    CpuRun();
    SliceEndHandler = sliceEnd;
    Stepping = false;
    const uint32_t charged = static_cast<uint32_t>(-CycleBudget);
    CycleBudget = 0;
    return charged;
}

// ---- the loop ------------------------------------------------------------------------------

// The epilogue of every operation: charge its cycles, then the budget test and the request
// test, then fetch and dispatch the next opcode. Sequential fetch simply moves on through
// MemoryImage: past 0xFFFF in RAM it runs into the ROM slot rather than wrapping to 0x0000
// (no program does this, and a test per fetch would cost every instruction).
#define NEXT(cycles)                                                                                         \
    do {                                                                                                     \
        budget -= static_cast<int32_t>(cycles);                                                              \
        if (__builtin_expect(budget < 0, 0)) goto slice_end;                                                 \
        IF_REQUESTS_PENDING_GOTO(requests);                                                                  \
        goto* dispatch[mem[pos++]];                                                                          \
    } while (0)

// The quit signals' handler may raise a request at any moment, and devices change the lines
// inside an instruction, so the word is read from memory at every boundary; on x86-64 that is
// one compare with memory.
#if defined(__x86_64__)
#define IF_REQUESTS_PENDING_GOTO(label)                                                                      \
    asm goto("cmpw $0, %0\n\tjne %l1" : : "m"(PendingRequests) : "cc" : label)
#else
#define IF_REQUESTS_PENDING_GOTO(label)                                                                      \
    if (__builtin_expect(__atomic_load_n(&PendingRequests, __ATOMIC_RELAXED) != 0, 0)) goto label
#endif

#define SPILL()                                                                                              \
    do {                                                                                                     \
        Cpu.A = static_cast<uint8_t>(a);                                                                     \
        Cpu.X = static_cast<uint8_t>(x);                                                                     \
        Cpu.Y = static_cast<uint8_t>(y);                                                                     \
        Cpu.N = static_cast<uint8_t>(NFlag(nz));                                                             \
        Cpu.Z = static_cast<uint8_t>(ZFlag(nz));                                                             \
        Cpu.FetchPosition = static_cast<uint32_t>(pos);                                                      \
        Cpu.PC = ProgramCounterAt(static_cast<uint32_t>(pos));                                               \
        CycleBudget = budget;                                                                                \
    } while (0)

#define RELOAD()                                                                                             \
    do {                                                                                                     \
        a = Cpu.A;                                                                                           \
        x = Cpu.X;                                                                                           \
        y = Cpu.Y;                                                                                           \
        nz = NzFromFlags(Cpu.N, Cpu.Z);                                                                      \
        pos = Cpu.FetchPosition;                                                                             \
        budget = CycleBudget;                                                                                \
    } while (0)

// Operand fetch and effective addresses. Zero-page pointers are two consecutive bytes of RAM.
#define FETCH_WORD() (mem[pos] | (mem[pos + 1] << 8))
#define EA_ZP const uint32_t ea = mem[pos++]
#define EA_ZPX const uint32_t ea = (mem[pos++] + x) & 0xFF
#define EA_ZPY const uint32_t ea = (mem[pos++] + y) & 0xFF
#define EA_ABS                                                                                               \
    const uint32_t ea = FETCH_WORD();                                                                        \
    pos += 2
#define EA_ABS_INDEXED(index)                                                                                \
    const uint32_t base = FETCH_WORD();                                                                      \
    pos += 2;                                                                                                \
    const uint32_t ea = (base + (index)) & 0xFFFF;                                                           \
    const uint32_t cross = ((base & 0xFF) + (index)) >> 8
#define EA_INDX                                                                                              \
    const uint32_t pointer = (mem[pos++] + x) & 0xFF;                                                        \
    const uint32_t ea = mem[pointer] | (mem[pointer + 1] << 8)
#define EA_INDY                                                                                              \
    const uint32_t pointer = mem[pos++];                                                                     \
    const uint32_t base = mem[pointer] | (mem[pointer + 1] << 8);                                            \
    const uint32_t ea = (base + y) & 0xFFFF;                                                                 \
    const uint32_t cross = ((base & 0xFF) + y) >> 8

// clang-format off
// What the operations do with an operand value m (or to the lvalue m).
#define DO_ORA(m) { a |= (m); nz = a; }
#define DO_AND(m) { a &= (m); nz = a; }
#define DO_EOR(m) { a ^= (m); nz = a; }
#define DO_LDA(m) { a = (m); nz = a; }
#define DO_LDX(m) { x = (m); nz = x; }
#define DO_LDY(m) { y = (m); nz = y; }
#define DO_LAX(m) { a = x = (m); nz = a; }
#define COMPARE(reg, m) { const uint32_t v_ = (m); Cpu.C = (reg) >= v_; nz = ((reg) - v_) & 0xFF; }
#define DO_CMP(m) COMPARE(a, m)
#define DO_CPX(m) COMPARE(x, m)
#define DO_CPY(m) COMPARE(y, m)
#define DO_BIT(m)                                                                                            \
    {                                                                                                        \
        const uint32_t v_ = (m);                                                                             \
        Cpu.V = (v_ >> 6) & 1;                                                                               \
        nz = ((v_ & 0x80) << 1) | ((a & v_) != 0);                                                           \
    }
#define DO_ADC(m)                                                                                            \
    {                                                                                                        \
        const uint32_t v_ = (m);                                                                             \
        if (__builtin_expect(Cpu.StatusByte & 0x08, 0)) {                                                    \
            a = DecimalAdd(a, v_);                                                                           \
        } else {                                                                                             \
            const uint32_t t_ = a + v_ + Cpu.C;                                                              \
            Cpu.V = ((~(a ^ v_) & (a ^ t_)) >> 7) & 1;                                                       \
            Cpu.C = static_cast<uint8_t>(t_ >> 8);                                                           \
            a = t_ & 0xFF;                                                                                   \
        }                                                                                                    \
        nz = a;                                                                                              \
    }
#define DO_SBC(m)                                                                                            \
    {                                                                                                        \
        const uint32_t v_ = (m);                                                                             \
        if (__builtin_expect(Cpu.StatusByte & 0x08, 0)) {                                                    \
            a = DecimalSubtract(a, v_);                                                                      \
        } else {                                                                                             \
            const uint32_t t_ = a + (v_ ^ 0xFF) + Cpu.C;                                                     \
            Cpu.V = (((a ^ v_) & (a ^ t_)) >> 7) & 1;                                                        \
            Cpu.C = static_cast<uint8_t>(t_ >> 8);                                                           \
            a = t_ & 0xFF;                                                                                   \
        }                                                                                                    \
        nz = a;                                                                                              \
    }
#define DO_ASL(m) { Cpu.C = static_cast<uint8_t>((m) >> 7); m = ((m) << 1) & 0xFF; nz = m; }
#define DO_LSR(m) { Cpu.C = (m) & 1; m >>= 1; nz = m; }
#define DO_ROL(m)                                                                                            \
    {                                                                                                        \
        const uint32_t t_ = ((m) << 1) | Cpu.C;                                                              \
        Cpu.C = static_cast<uint8_t>(t_ >> 8);                                                               \
        m = t_ & 0xFF;                                                                                       \
        nz = m;                                                                                              \
    }
#define DO_ROR(m)                                                                                            \
    {                                                                                                        \
        const uint32_t t_ = (m) | (static_cast<uint32_t>(Cpu.C) << 8);                                       \
        Cpu.C = t_ & 1;                                                                                      \
        m = t_ >> 1;                                                                                         \
        nz = m;                                                                                              \
    }
#define DO_INC(m) { m = ((m) + 1) & 0xFF; nz = m; }
#define DO_DEC(m) { m = ((m) - 1) & 0xFF; nz = m; }
// The undocumented read-modify-write pairs: the second half sets N and Z.
#define DO_SLO(m) { DO_ASL(m); DO_ORA(m); }
#define DO_RLA(m) { DO_ROL(m); DO_AND(m); }
#define DO_SRE(m) { DO_LSR(m); DO_EOR(m); }
#define DO_RRA(m) { DO_ROR(m); DO_ADC(m); }
#define DO_DCP(m) { DO_DEC(m); DO_CMP(m); }
#define DO_ISC(m) { DO_INC(m); DO_SBC(m); }

// Reads: zero-page modes straight from RAM, the others through the data-read path.
#define R_IMM(OP, c) { const uint32_t m = mem[pos++]; OP(m); NEXT(c); }
#define R_ZP(OP, c) { EA_ZP; const uint32_t m = mem[ea]; OP(m); NEXT(c); }
#define R_ZPX(OP, c) { EA_ZPX; const uint32_t m = mem[ea]; OP(m); NEXT(c); }
#define R_ZPY(OP, c) { EA_ZPY; const uint32_t m = mem[ea]; OP(m); NEXT(c); }
#define R_ABS(OP, c) { EA_ABS; const uint32_t m = ReadData(mem, ea, budget, c); OP(m); NEXT(c); }
#define R_ABSX(OP, c)                                                                                        \
    {                                                                                                        \
        EA_ABS_INDEXED(x);                                                                                   \
        const uint32_t m = ReadData(mem, ea, budget, (c) + cross);                                           \
        OP(m);                                                                                               \
        NEXT((c) + cross);                                                                                   \
    }
#define R_ABSY(OP, c)                                                                                        \
    {                                                                                                        \
        EA_ABS_INDEXED(y);                                                                                   \
        const uint32_t m = ReadData(mem, ea, budget, (c) + cross);                                           \
        OP(m);                                                                                               \
        NEXT((c) + cross);                                                                                   \
    }
#define R_INDX(OP, c) { EA_INDX; const uint32_t m = ReadData(mem, ea, budget, c); OP(m); NEXT(c); }
#define R_INDY(OP, c) { EA_INDY; const uint32_t m = ReadData(mem, ea, budget, (c) + cross); OP(m); NEXT((c) + cross); }

// Writes of a value v.
#define W_ZP(v, c) { EA_ZP; mem[ea] = static_cast<uint8_t>(v); NEXT(c); }
#define W_ZPX(v, c) { EA_ZPX; mem[ea] = static_cast<uint8_t>(v); NEXT(c); }
#define W_ZPY(v, c) { EA_ZPY; mem[ea] = static_cast<uint8_t>(v); NEXT(c); }
#define W_ABS(v, c) { EA_ABS; WriteData(mem, ea, v, budget, c); NEXT(c); }
#define W_ABSX(v, c) { EA_ABS_INDEXED(x); (void)cross; WriteData(mem, ea, v, budget, c); NEXT(c); }
#define W_ABSY(v, c) { EA_ABS_INDEXED(y); (void)cross; WriteData(mem, ea, v, budget, c); NEXT(c); }
#define W_INDX(v, c) { EA_INDX; WriteData(mem, ea, v, budget, c); NEXT(c); }
#define W_INDY(v, c) { EA_INDY; (void)cross; WriteData(mem, ea, v, budget, c); NEXT(c); }

// Documented read-modify-write on memory: page 3 reads once, in the instruction's third cycle
// from the end, and writes once, in its last, through its operations; the upper area reads and
// writes through the two offsets, RAM is changed in place.
#define MODIFY(OP, c)                                                                                        \
    if (__builtin_expect(InPage3(ea), 0)) {                                                                  \
        EnterAccessCycle(budget, (c) - 3);                                                                   \
        uint32_t m = IoReadHandlers[ea - 0x300](static_cast<uint16_t>(ea));                                  \
        OP(m);                                                                                               \
        EnterAccessCycle(CycleBudget + (c) - 3, (c) - 1);                                                    \
        IoWriteHandlers[ea - 0x300](static_cast<uint16_t>(ea), static_cast<uint8_t>(m));                     \
        budget = CycleBudget + (c) - 1;                                                                      \
    } else if (InUpperArea(ea)) {                                                                            \
        uint32_t m = mem[ea + UpperReadOffset];                                                              \
        OP(m);                                                                                               \
        mem[ea + UpperWriteOffset] = static_cast<uint8_t>(m);                                                \
    } else {                                                                                                 \
        uint32_t m = mem[ea];                                                                                \
        OP(m);                                                                                               \
        mem[ea] = static_cast<uint8_t>(m);                                                                   \
    }
#define M_ACC(OP) { OP(a); NEXT(2); }
#define M_RAM(OP, c) { uint32_t m = mem[ea]; OP(m); mem[ea] = static_cast<uint8_t>(m); NEXT(c); }
#define M_ZP(OP, c) { EA_ZP; M_RAM(OP, c) }
#define M_ZPX(OP, c) { EA_ZPX; M_RAM(OP, c) }
#define M_ABS(OP, c) { EA_ABS; MODIFY(OP, c); NEXT(c); }
#define M_ABSX(OP, c) { EA_ABS_INDEXED(x); (void)cross; MODIFY(OP, c); NEXT(c); }

// Undocumented read-modify-write: the byte of MemoryImage at the effective address, whatever
// the address; never a page-3 operation, never an upper-area offset, never a page cycle.
#define U_ZP(OP, c) { EA_ZP; M_RAM(OP, c) }
#define U_ZPX(OP, c) { EA_ZPX; M_RAM(OP, c) }
#define U_ABS(OP, c) { EA_ABS; M_RAM(OP, c) }
#define U_ABSX(OP, c) { EA_ABS_INDEXED(x); (void)cross; M_RAM(OP, c) }
#define U_ABSY(OP, c) { EA_ABS_INDEXED(y); (void)cross; M_RAM(OP, c) }
#define U_INDX(OP, c) { EA_INDX; M_RAM(OP, c) }
#define U_INDY(OP, c) { EA_INDY; (void)cross; M_RAM(OP, c) }
// clang-format on

// A taken branch costs 3 cycles and one more when it lands in another page. Only a branch
// that changes page, or whose operand is the last byte of its region (next is then the first
// byte past it), can leave its region, so the region test stays off the common path.
#define BRANCH(condition)                                                                                    \
    {                                                                                                        \
        if (condition) {                                                                                     \
            const uintptr_t next = pos + 1;                                                                  \
            const uintptr_t target = next + static_cast<uintptr_t>(static_cast<int8_t>(mem[pos]));           \
            pos = target;                                                                                    \
            const bool samePage = ((next ^ target) >> 8) == 0;                                               \
            if (__builtin_expect(samePage && (next & 0x3FFF) != 0, 1)) NEXT(3);                              \
            if (__builtin_expect(!SameRegion(next - 1, target), 0))                                          \
                pos = StrayBranchTarget(static_cast<uint32_t>(next), static_cast<uint32_t>(target));         \
            if (samePage) NEXT(3);                                                                           \
            NEXT(4);                                                                                         \
        }                                                                                                    \
        ++pos;                                                                                               \
        NEXT(2);                                                                                             \
    }

#define UNPACK_STATUS(value)                                                                                 \
    {                                                                                                        \
        const uint32_t p_ = (value);                                                                         \
        Cpu.StatusByte = static_cast<uint8_t>(p_ | 0x30);                                                    \
        Cpu.C = p_ & 1;                                                                                      \
        Cpu.V = (p_ >> 6) & 1;                                                                               \
        nz = NzFromFlags(p_ >> 7, (p_ >> 1) & 1);                                                            \
    }

#define NOP(bytes)                                                                                           \
    {                                                                                                        \
        pos += (bytes);                                                                                      \
        NEXT(2);                                                                                             \
    }

void CpuRun() {
    static const void* const Dispatch[256] = {
        &&op_00, &&op_01, &&op_02, &&op_03, &&op_04, &&op_05, &&op_06, &&op_07, &&op_08, &&op_09, &&op_0A,
        &&op_0B, &&op_0C, &&op_0D, &&op_0E, &&op_0F, &&op_10, &&op_11, &&op_12, &&op_13, &&op_14, &&op_15,
        &&op_16, &&op_17, &&op_18, &&op_19, &&op_1A, &&op_1B, &&op_1C, &&op_1D, &&op_1E, &&op_1F, &&op_20,
        &&op_21, &&op_22, &&op_23, &&op_24, &&op_25, &&op_26, &&op_27, &&op_28, &&op_29, &&op_2A, &&op_2B,
        &&op_2C, &&op_2D, &&op_2E, &&op_2F, &&op_30, &&op_31, &&op_32, &&op_33, &&op_34, &&op_35, &&op_36,
        &&op_37, &&op_38, &&op_39, &&op_3A, &&op_3B, &&op_3C, &&op_3D, &&op_3E, &&op_3F, &&op_40, &&op_41,
        &&op_42, &&op_43, &&op_44, &&op_45, &&op_46, &&op_47, &&op_48, &&op_49, &&op_4A, &&op_4B, &&op_4C,
        &&op_4D, &&op_4E, &&op_4F, &&op_50, &&op_51, &&op_52, &&op_53, &&op_54, &&op_55, &&op_56, &&op_57,
        &&op_58, &&op_59, &&op_5A, &&op_5B, &&op_5C, &&op_5D, &&op_5E, &&op_5F, &&op_60, &&op_61, &&op_62,
        &&op_63, &&op_64, &&op_65, &&op_66, &&op_67, &&op_68, &&op_69, &&op_6A, &&op_6B, &&op_6C, &&op_6D,
        &&op_6E, &&op_6F, &&op_70, &&op_71, &&op_72, &&op_73, &&op_74, &&op_75, &&op_76, &&op_77, &&op_78,
        &&op_79, &&op_7A, &&op_7B, &&op_7C, &&op_7D, &&op_7E, &&op_7F, &&op_80, &&op_81, &&op_82, &&op_83,
        &&op_84, &&op_85, &&op_86, &&op_87, &&op_88, &&op_89, &&op_8A, &&op_8B, &&op_8C, &&op_8D, &&op_8E,
        &&op_8F, &&op_90, &&op_91, &&op_92, &&op_93, &&op_94, &&op_95, &&op_96, &&op_97, &&op_98, &&op_99,
        &&op_9A, &&op_9B, &&op_9C, &&op_9D, &&op_9E, &&op_9F, &&op_A0, &&op_A1, &&op_A2, &&op_A3, &&op_A4,
        &&op_A5, &&op_A6, &&op_A7, &&op_A8, &&op_A9, &&op_AA, &&op_AB, &&op_AC, &&op_AD, &&op_AE, &&op_AF,
        &&op_B0, &&op_B1, &&op_B2, &&op_B3, &&op_B4, &&op_B5, &&op_B6, &&op_B7, &&op_B8, &&op_B9, &&op_BA,
        &&op_BB, &&op_BC, &&op_BD, &&op_BE, &&op_BF, &&op_C0, &&op_C1, &&op_C2, &&op_C3, &&op_C4, &&op_C5,
        &&op_C6, &&op_C7, &&op_C8, &&op_C9, &&op_CA, &&op_CB, &&op_CC, &&op_CD, &&op_CE, &&op_CF, &&op_D0,
        &&op_D1, &&op_D2, &&op_D3, &&op_D4, &&op_D5, &&op_D6, &&op_D7, &&op_D8, &&op_D9, &&op_DA, &&op_DB,
        &&op_DC, &&op_DD, &&op_DE, &&op_DF, &&op_E0, &&op_E1, &&op_E2, &&op_E3, &&op_E4, &&op_E5, &&op_E6,
        &&op_E7, &&op_E8, &&op_E9, &&op_EA, &&op_EB, &&op_EC, &&op_ED, &&op_EE, &&op_EF, &&op_F0, &&op_F1,
        &&op_F2, &&op_F3, &&op_F4, &&op_F5, &&op_F6, &&op_F7, &&op_F8, &&op_F9, &&op_FA, &&op_FB, &&op_FC,
        &&op_FD, &&op_FE, &&op_FF,
    };

    // While the instruction watch is on, every opcode dispatches to it first.
#define WATCH4 &&watch, &&watch, &&watch, &&watch
#define WATCH16 WATCH4, WATCH4, WATCH4, WATCH4
#define WATCH64 WATCH16, WATCH16, WATCH16, WATCH16
    static const void* const WatchDispatch[256] = {WATCH64, WATCH64, WATCH64, WATCH64};
#undef WATCH64
#undef WATCH16
#undef WATCH4

    // Held in registers for the whole loop; the empty asm keeps the compiler from rebuilding
    // the addresses in every operation.
    uint8_t* mem = MemoryImage;
    const void* const* dispatch = InstructionWatchOn ? WatchDispatch : Dispatch;
    asm("" : "+r"(mem), "+r"(dispatch));

    uint32_t a, x, y, nz;
    uintptr_t pos;
    int32_t budget;
    RELOAD();
    goto epilogue;

    // clang-format off
    // ---- 0x00-0x1F
op_00: // BRK: skips a byte, pushes the address after it and the status with B
    {
        ++pos;
        PushWord(mem, ProgramCounterAt(static_cast<uint32_t>(pos)));
        PushByte(mem, ComposeStatus(nz, 1));
        Cpu.StatusByte |= 0x04;
        pos = ResolveTarget(static_cast<uint16_t>(VectorAt(mem, 0xFFFE)), TargetRule::Jump);
        NEXT(7);
    }
op_01: R_INDX(DO_ORA, 6)
op_02: goto trap;
op_03: U_INDX(DO_SLO, 10)
op_04: NOP(1)
op_05: R_ZP(DO_ORA, 3)
op_06: M_ZP(DO_ASL, 5)
op_07: U_ZP(DO_SLO, 7)
op_08: { PushByte(mem, ComposeStatus(nz, 1)); NEXT(3); }
op_09: R_IMM(DO_ORA, 2)
op_0A: M_ACC(DO_ASL)
op_0B: R_IMM(DO_AND, 2)
op_0C: NOP(2)
op_0D: R_ABS(DO_ORA, 4)
op_0E: M_ABS(DO_ASL, 6)
op_0F: U_ABS(DO_SLO, 8)
op_10: BRANCH(!(nz & 0x180))
op_11: R_INDY(DO_ORA, 5)
op_12: goto trap;
op_13: U_INDY(DO_SLO, 10)
op_14: NOP(1)
op_15: R_ZPX(DO_ORA, 4)
op_16: M_ZPX(DO_ASL, 6)
op_17: U_ZPX(DO_SLO, 8)
op_18: { Cpu.C = 0; NEXT(2); }
op_19: R_ABSY(DO_ORA, 4)
op_1A: NOP(0)
op_1B: U_ABSY(DO_SLO, 9)
op_1C: NOP(2)
op_1D: R_ABSX(DO_ORA, 4)
op_1E: M_ABSX(DO_ASL, 7)
op_1F: U_ABSX(DO_SLO, 9)

    // ---- 0x20-0x3F
op_20: // JSR pushes the address of its own last byte
    {
        const uint32_t target = FETCH_WORD();
        PushWord(mem, ProgramCounterAt(static_cast<uint32_t>(pos + 1)));
        pos = ResolveTarget(static_cast<uint16_t>(target), TargetRule::Jump);
        NEXT(6);
    }
op_21: R_INDX(DO_AND, 6)
op_22: goto trap;
op_23: U_INDX(DO_RLA, 10)
op_24: R_ZP(DO_BIT, 3)
op_25: R_ZP(DO_AND, 3)
op_26: M_ZP(DO_ROL, 5)
op_27: U_ZP(DO_RLA, 7)
op_28: { UNPACK_STATUS(PullByte(mem)); NEXT(4); }
op_29: R_IMM(DO_AND, 2)
op_2A: M_ACC(DO_ROL)
op_2B: R_IMM(DO_AND, 2)
op_2C: R_ABS(DO_BIT, 4)
op_2D: R_ABS(DO_AND, 4)
op_2E: M_ABS(DO_ROL, 6)
op_2F: U_ABS(DO_RLA, 8)
op_30: BRANCH(nz & 0x180)
op_31: R_INDY(DO_AND, 5)
op_32: goto trap;
op_33: U_INDY(DO_RLA, 10)
op_34: NOP(1)
op_35: R_ZPX(DO_AND, 4)
op_36: M_ZPX(DO_ROL, 6)
op_37: U_ZPX(DO_RLA, 8)
op_38: { Cpu.C = 1; NEXT(2); }
op_39: R_ABSY(DO_AND, 4)
op_3A: NOP(0)
op_3B: U_ABSY(DO_RLA, 9)
op_3C: NOP(2)
op_3D: R_ABSX(DO_AND, 4)
op_3E: M_ABSX(DO_ROL, 7)
op_3F: U_ABSX(DO_RLA, 9)

    // ---- 0x40-0x5F
op_40: // RTI pulls the status, then the program counter
    {
        UNPACK_STATUS(PullByte(mem));
        pos = ResolveTarget(static_cast<uint16_t>(PullWord(mem)), TargetRule::Return);
        NEXT(6);
    }
op_41: R_INDX(DO_EOR, 6)
op_42: goto trap;
op_43: U_INDX(DO_SRE, 10)
op_44: NOP(1)
op_45: R_ZP(DO_EOR, 3)
op_46: M_ZP(DO_LSR, 5)
op_47: U_ZP(DO_SRE, 7)
op_48: { PushByte(mem, a); NEXT(3); }
op_49: R_IMM(DO_EOR, 2)
op_4A: M_ACC(DO_LSR)
op_4B: { a &= mem[pos++]; DO_LSR(a); NEXT(2); } // A = (A AND operand) shifted right
op_4C:
    {
        const uint32_t target = FETCH_WORD();
        pos = ResolveTarget(static_cast<uint16_t>(target), TargetRule::Jump);
        NEXT(3);
    }
op_4D: R_ABS(DO_EOR, 4)
op_4E: M_ABS(DO_LSR, 6)
op_4F: U_ABS(DO_SRE, 8)
op_50: BRANCH(!Cpu.V)
op_51: R_INDY(DO_EOR, 5)
op_52: goto trap;
op_53: U_INDY(DO_SRE, 10)
op_54: NOP(1)
op_55: R_ZPX(DO_EOR, 4)
op_56: M_ZPX(DO_LSR, 6)
op_57: U_ZPX(DO_SRE, 8)
op_58: { Cpu.StatusByte &= ~0x04; NEXT(2); }
op_59: R_ABSY(DO_EOR, 4)
op_5A: NOP(0)
op_5B: U_ABSY(DO_SRE, 9)
op_5C: NOP(2)
op_5D: R_ABSX(DO_EOR, 4)
op_5E: M_ABSX(DO_LSR, 7)
op_5F: U_ABSX(DO_SRE, 9)

    // ---- 0x60-0x7F
op_60: // RTS resolves the pulled address, then steps over it
    {
        pos = ResolveTarget(static_cast<uint16_t>(PullWord(mem)), TargetRule::Return) + 1;
        NEXT(6);
    }
op_61: R_INDX(DO_ADC, 6)
op_62: goto trap;
op_63: U_INDX(DO_RRA, 10)
op_64: NOP(1)
op_65: R_ZP(DO_ADC, 3)
op_66: M_ZP(DO_ROR, 5)
op_67: U_ZP(DO_RRA, 7)
op_68: { a = PullByte(mem); nz = a; NEXT(4); }
op_69: R_IMM(DO_ADC, 2)
op_6A: M_ACC(DO_ROR)
op_6B: { a &= mem[pos++]; DO_ROR(a); NEXT(2); } // A = (A AND operand) rotated right through C
op_6C: // JMP (abs): consecutive pointer bytes, through the upper area when the pointer is in it.
       // A pointer on the last byte of a region takes its high byte from the next byte of
       // MemoryImage; after the EPROM slot that is the zero guard.
    {
        const uint32_t pointer = FETCH_WORD();
        const uint32_t at = InUpperArea(pointer) ? pointer + UpperReadOffset : pointer;
        const uint32_t target = mem[at] | (mem[at + 1] << 8);
        pos = ResolveTarget(static_cast<uint16_t>(target), TargetRule::Jump);
        NEXT(5);
    }
op_6D: R_ABS(DO_ADC, 4)
op_6E: M_ABS(DO_ROR, 6)
op_6F: U_ABS(DO_RRA, 8)
op_70: BRANCH(Cpu.V)
op_71: R_INDY(DO_ADC, 5)
op_72: goto trap;
op_73: U_INDY(DO_RRA, 10)
op_74: NOP(1)
op_75: R_ZPX(DO_ADC, 4)
op_76: M_ZPX(DO_ROR, 6)
op_77: U_ZPX(DO_RRA, 8)
op_78: { Cpu.StatusByte |= 0x04; NEXT(2); }
op_79: R_ABSY(DO_ADC, 4)
op_7A: NOP(0)
op_7B: U_ABSY(DO_RRA, 9)
op_7C: NOP(2)
op_7D: R_ABSX(DO_ADC, 4)
op_7E: M_ABSX(DO_ROR, 7)
op_7F: U_ABSX(DO_RRA, 9)

    // ---- 0x80-0x9F
op_80: NOP(1)
op_81: W_INDX(a, 6)
op_82: NOP(1)
op_83: W_INDX(a & x, 6)
op_84: W_ZP(y, 3)
op_85: W_ZP(a, 3)
op_86: W_ZP(x, 3)
op_87: W_ZP(a & x, 3)
op_88: { y = (y - 1) & 0xFF; nz = y; NEXT(2); }
op_89: NOP(1)
op_8A: { a = x; nz = a; NEXT(2); }
op_8B: { a = x & mem[pos++]; nz = a; NEXT(2); }
op_8C: W_ABS(y, 4)
op_8D: W_ABS(a, 4)
op_8E: W_ABS(x, 4)
op_8F: W_ABS(a & x, 4)
op_90: BRANCH(!Cpu.C)
op_91: W_INDY(a, 6)
op_92: goto trap;
op_93: W_INDY(a & x & 0x0F, 6)
op_94: W_ZPX(y, 4)
op_95: W_ZPX(a, 4)
op_96: W_ZPY(x, 4)
op_97: W_ZPY(a & x, 4)
op_98: { a = y; nz = a; NEXT(2); }
op_99: W_ABSY(a, 5)
op_9A: { Cpu.S = static_cast<uint8_t>(x); NEXT(2); }
op_9B: // S = A AND X; the operand bytes are skipped
    {
        Cpu.S = static_cast<uint8_t>(a & x);
        pos += 2;
        NEXT(5);
    }
op_9C: W_ABSX(y & 0x0F, 5)
op_9D: W_ABSX(a, 5)
op_9E:
    {
        EA_ABS;
        WriteData(mem, ea, x & (ea >> 8), budget, 4);
        NEXT(4);
    } // Y is not added
    op_9F : {
        EA_ABS;
        WriteData(mem, ea, a & x & (ea >> 8), budget, 4);
        NEXT(4);
    }

    // ---- 0xA0-0xBF
op_A0: R_IMM(DO_LDY, 2)
op_A1: R_INDX(DO_LDA, 6)
op_A2: R_IMM(DO_LDX, 2)
op_A3: R_INDX(DO_LAX, 6)
op_A4: R_ZP(DO_LDY, 3)
op_A5: R_ZP(DO_LDA, 3)
op_A6: R_ZP(DO_LDX, 3)
op_A7: R_ZP(DO_LAX, 3)
op_A8: { y = a; nz = y; NEXT(2); }
op_A9: R_IMM(DO_LDA, 2)
op_AA: { x = a; nz = x; NEXT(2); }
op_AB: R_IMM(DO_LAX, 2)
op_AC: R_ABS(DO_LDY, 4)
op_AD: R_ABS(DO_LDA, 4)
op_AE: R_ABS(DO_LDX, 4)
op_AF: R_ABS(DO_LAX, 4)
op_B0: BRANCH(Cpu.C)
op_B1: R_INDY(DO_LDA, 5)
op_B2: goto trap;
op_B3: R_INDY(DO_LAX, 5)
op_B4: R_ZPX(DO_LDY, 4)
op_B5: R_ZPX(DO_LDA, 4)
op_B6: R_ZPY(DO_LDX, 4)
op_B7: R_ZPY(DO_LAX, 4)
op_B8: { Cpu.V = 0; NEXT(2); }
op_B9: R_ABSY(DO_LDA, 4)
op_BA: { x = Cpu.S; nz = x; NEXT(2); }
op_BB: // A = X = S = M AND S; no flags
    {
        EA_ABS_INDEXED(y);
        a = x = ReadData(mem, ea, budget, 4 + cross) & Cpu.S;
        Cpu.S = static_cast<uint8_t>(a);
        NEXT(4 + cross);
    }
op_BC: R_ABSX(DO_LDY, 4)
op_BD: R_ABSX(DO_LDA, 4)
op_BE: R_ABSY(DO_LDX, 4)
op_BF: R_ABSY(DO_LAX, 4)

    // ---- 0xC0-0xDF
op_C0: R_IMM(DO_CPY, 2)
op_C1: R_INDX(DO_CMP, 6)
op_C2: NOP(1)
op_C3: U_INDX(DO_DCP, 10)
op_C4: R_ZP(DO_CPY, 3)
op_C5: R_ZP(DO_CMP, 3)
op_C6: M_ZP(DO_DEC, 5)
op_C7: U_ZP(DO_DCP, 7)
op_C8: { y = (y + 1) & 0xFF; nz = y; NEXT(2); }
op_C9: R_IMM(DO_CMP, 2)
op_CA: { x = (x - 1) & 0xFF; nz = x; NEXT(2); }
op_CB: // X = A - operand; C as a comparison; N and Z untouched
    {
        const uint32_t m = mem[pos++];
        Cpu.C = a >= m;
        x = (a - m) & 0xFF;
        NEXT(2);
    }
op_CC: R_ABS(DO_CPY, 4)
op_CD: R_ABS(DO_CMP, 4)
op_CE: M_ABS(DO_DEC, 6)
op_CF: U_ABS(DO_DCP, 8)
op_D0: BRANCH(nz & 0xFF)
op_D1: R_INDY(DO_CMP, 5)
op_D2: goto trap;
op_D3: U_INDY(DO_DCP, 10)
op_D4: NOP(1)
op_D5: R_ZPX(DO_CMP, 4)
op_D6: M_ZPX(DO_DEC, 6)
op_D7: U_ZPX(DO_DCP, 8)
op_D8: { Cpu.StatusByte &= ~0x08; NEXT(2); }
op_D9: R_ABSY(DO_CMP, 4)
op_DA: NOP(0)
op_DB: U_ABSY(DO_DCP, 9)
op_DC: NOP(2)
op_DD: R_ABSX(DO_CMP, 4)
op_DE: M_ABSX(DO_DEC, 7)
op_DF: U_ABSX(DO_DCP, 9)

    // ---- 0xE0-0xFF
op_E0: R_IMM(DO_CPX, 2)
op_E1: R_INDX(DO_SBC, 6)
op_E2: NOP(1)
op_E3: U_INDX(DO_ISC, 10)
op_E4: R_ZP(DO_CPX, 3)
op_E5: R_ZP(DO_SBC, 3)
op_E6: M_ZP(DO_INC, 5)
op_E7: U_ZP(DO_ISC, 7)
op_E8: { x = (x + 1) & 0xFF; nz = x; NEXT(2); }
op_E9: R_IMM(DO_SBC, 2)
op_EA: NOP(0)
op_EB: R_IMM(DO_SBC, 2)
op_EC: R_ABS(DO_CPX, 4)
op_ED: R_ABS(DO_SBC, 4)
op_EE: M_ABS(DO_INC, 6)
op_EF: U_ABS(DO_ISC, 8)
op_F0: BRANCH(!(nz & 0xFF))
op_F1: R_INDY(DO_SBC, 5)
op_F2: goto trap;
op_F3: U_INDY(DO_ISC, 10)
op_F4: NOP(1)
op_F5: R_ZPX(DO_SBC, 4)
op_F6: M_ZPX(DO_INC, 6)
op_F7: U_ZPX(DO_ISC, 8)
op_F8: { Cpu.StatusByte |= 0x08; NEXT(2); }
op_F9: R_ABSY(DO_SBC, 4)
op_FA: NOP(0)
op_FB: U_ABSY(DO_ISC, 9)
op_FC: NOP(2)
op_FD: R_ABSX(DO_SBC, 4)
op_FE: M_ABSX(DO_INC, 7)
op_FF: U_ABSX(DO_ISC, 9)

trap: // the twelve trap opcodes: the tape's hooks into the ROM
    {
        const uint32_t opcode = static_cast<uint32_t>(pos - 1);
        SPILL();
        const bool handled = TrapHandler(static_cast<uint16_t>(0xC000 + (opcode & 0x3FFF)));
        a = Cpu.A;
        budget = CycleBudget;
        if (!handled) {
            // Stopped, with interrupts masked, until a reset moves execution elsewhere.
            Cpu.StatusByte |= 0x04;
            pos = opcode;
        }
        NEXT(3);
    }

slice_end:
    if (__builtin_expect(Stepping, 0)) {
        SPILL();
        return;
    }
    CycleBudget = budget;
    SliceEndHandler();
    budget = CycleBudget;

requests: {
    const uint16_t pending = __atomic_load_n(&PendingRequests, __ATOMIC_RELAXED);
    if (pending == 0) goto fetch;
    if (pending & 0xFF00) {
        SPILL();
        if (pending & ReqLeaveRun) {
            ClearRequest(ReqLeaveRun);
            return;
        }
        const ServiceResult result = RequestHandler();
        if (result == ServiceResult::Leave) return;
        if (result == ServiceResult::Reload) {
            RELOAD();
            goto epilogue;
        }
        // The host's requests are not the machine's: an interrupt due here is taken as if they
        // had not come.
        budget = CycleBudget;
        if (!(__atomic_load_n(&PendingRequests, __ATOMIC_RELAXED) & 0x00FF)) goto fetch;
    }
    if (Cpu.StatusByte & 0x04) goto fetch;
    // The IRQ entry: return address, status with B clear, I set, vector at 0xFFFE.
    PushWord(mem, ProgramCounterAt(static_cast<uint32_t>(pos)));
    PushByte(mem, ComposeStatus(nz, 0));
    Cpu.StatusByte |= 0x04;
    pos = ResolveTarget(static_cast<uint16_t>(VectorAt(mem, 0xFFFE)), TargetRule::FromC000);
    budget -= 7;
    ++InterruptsTaken;
}

epilogue:
    if (budget < 0) goto slice_end;
    goto requests;

fetch:
    goto* dispatch[mem[pos++]];

watch: // the instruction at pos - 1 has not started: the watch sees the machine between two instructions
    --pos;
    SPILL();
    InstructionWatch();
    RELOAD();
    dispatch = InstructionWatchOn ? WatchDispatch : Dispatch;
    if (ResumeThroughEpilogue) {
        ResumeThroughEpilogue = false;
        goto epilogue;
    }
    goto* Dispatch[mem[pos++]];
    // clang-format on
}
