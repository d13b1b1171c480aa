// The 6502 of the emulated machine: a threaded interpreter over MemoryImage, its register
// record, and the helpers that reset, snapshot and start-up code use to move it.
#pragma once

#include <cstdint>

#include "core/machine.h"

// The processor's registers as the world outside the loop sees them.
//
// S, StatusByte, C and V live here at all times: the loop and the page-3 operations share them.
// A, X, Y, N, Z, PC and FetchPosition are kept in the loop's own variables while it runs; they
// are valid here while CpuRun is not running and during the RequestHandler and TrapHandler calls.
// On entry and on a reload the loop takes A, X, Y, N, Z and FetchPosition from here (PC is not
// read); whenever it hands the registers out it writes all of them, PC included.
struct CpuRegistersRecord {
    uint8_t A;
    uint8_t X;
    uint8_t Y;
    uint8_t S;          // the stack is page 1: 0x0100 + S
    uint8_t StatusByte; // I is bit 2 and D bit 3; bit 5 goes into pushed status bytes
    uint8_t C;          // each flag 0 or 1
    uint8_t V;
    uint8_t N;
    uint8_t Z;
    uint16_t PC;            // the 16-bit program counter that belongs to FetchPosition
    uint32_t FetchPosition; // index into MemoryImage of the next opcode
};
extern CpuRegistersRecord Cpu;

// The unused request bit 0x0100: makes CpuRun hand its registers to Cpu and return at the
// next instruction boundary. It is how tools and tests leave the loop; the program never sets it.
inline constexpr uint16_t ReqLeaveRun = 0x0100;

// What RequestHandler tells the loop.
enum class ServiceResult : uint8_t {
    Continue, // go on as if no request had come: the interrupt due here, else the next instruction
    Reload,   // a reset or a boot moved execution: take A, X, Y, N, Z and FetchPosition from Cpu
              // and go through the whole epilogue (budget, requests, interrupt) before fetching
    Leave,    // return from CpuRun with the registers in Cpu
};

// Call-outs of the loop, set by the program's start-up and by the board (the tape's traps).
// RequestHandler: called at an instruction boundary when the high byte of PendingRequests is
// not zero (ReqLeaveRun aside), with all registers in Cpu. Until the program sets its own, the
// host requests are dropped (a bare processor has no host to serve them).
extern ServiceResult (*RequestHandler)();
// TrapHandler: called by the trap opcodes with the trap address; answers whether it handled it.
// All registers are in Cpu; the loop takes back only Cpu.A afterwards. It may subtract extra
// cycles from CycleBudget. Until the board sets one, no trap is handled.
extern bool (*TrapHandler)(uint16_t address);

// Called when CycleBudget has gone negative. The program keeps RunScheduler here; tools and
// tests that run the processor without the machine's devices put their own slice ends here.
extern void (*SliceEndHandler)();

// The instruction watch, for the monitor: while InstructionWatchOn is set, CpuRun calls
// InstructionWatch before every instruction, once the epilogue (slice end, requests, interrupt
// entry) of the one before has run, with every register in Cpu and Cpu.FetchPosition on the
// opcode. The watch may stop the machine there (its caller waits), change registers and memory,
// and switch itself off. The instruction it was called for then runs without a second call;
// with ResumeThroughEpilogue set (a snapshot loaded, say) the loop instead goes through the
// whole epilogue first. CpuRun picks the plain dispatch or the watching one on entry and after
// each call, so with the watch off the loop is exactly as fast as without a monitor: a change of
// InstructionWatchOn from outside takes effect when CpuRun is next entered (ReqLeaveRun).
extern bool InstructionWatchOn;
extern void (*InstructionWatch)();
extern bool ResumeThroughEpilogue;
// Interrupt entries taken since start-up (modulo 2^32), so the watch can tell one happened.
extern uint32_t InterruptsTaken;

// Runs the processor from the registers in Cpu: first the instruction epilogue (budget check,
// requests and interrupt), then fetching at Cpu.FetchPosition. Returns only through
// ReqLeaveRun or ServiceResult::Leave, with every register in Cpu.
// The loop keeps CycleBudget in a register: it stores it before every call it makes (page-3
// operations, TrapHandler, SliceEndHandler, RequestHandler) and reads it back afterwards, so those
// may change it. A page-3 operation sees it counted to the cycle of its access (an instruction's
// last, or for a read-modify-write's read its third from last), once the events due by then
// have been served; TrapHandler sees it as of the start of its instruction, SliceEndHandler and
// RequestHandler at the boundary after one.
void CpuRun();

// Runs exactly one instruction, or the interrupt entry when an interrupt is due, from the
// registers in Cpu and back. The scheduler does not run: CycleBudget is used as a scratch
// counter and left at 0. Returns the cycles charged. For tools and tests of the bare processor.
uint32_t CpuStep();

// How a 16-bit target becomes a fetch position (transfers of control):
enum class TargetRule : uint8_t {
    UpperArea, // always the upper area: the reset vector and the Jasmin boot
    FromC000,  // upper area when T >= 0xC000: the IRQ entry and the warm reset
    Return,    // upper area when T >= RomThreshold: RTS, RTI and the snapshot restart
    Jump,      // upper area when T's page >= RomThreshold's page: JMP, JSR and BRK
};

inline uint32_t ResolveTarget(uint16_t target, TargetRule rule) {
    bool upper = true;
    switch (rule) {
    case TargetRule::UpperArea: break;
    case TargetRule::FromC000: upper = target >= 0xC000; break;
    case TargetRule::Return: upper = target >= RomThreshold; break;
    case TargetRule::Jump: upper = (target | 0xFFu) >= RomThreshold; break;
    }
    return upper ? target + UpperReadOffset : target;
}

// The 16-bit address of a fetch position. A position in main RAM is its own address; one in a
// ROM, bank or EPROM slot is where that slot appears, from 0xC000 up. This is the address the
// mapping gave the position when it was resolved, and it stays right after code switches the
// upper area under its own feet (an interrupt there still pushes a good return address).
inline uint16_t ProgramCounterAt(uint32_t position) {
    return static_cast<uint16_t>(position < 0x10000 ? position : 0xC000 + (position & 0x3FFF));
}

// Sets Cpu.PC to the target and Cpu.FetchPosition to its resolution.
void CpuSetProgramCounter(uint16_t target, TargetRule rule);

// A 16-bit word at a vector address, read through UpperReadOffset (0xFFFA, 0xFFFC, 0xFFFE).
uint16_t ReadVector(uint16_t address);

// Stack and status helpers on the registers in Cpu, as the instructions do it.
void CpuPushByte(uint8_t value);
uint8_t CpuPullByte();
void CpuPushWord(uint16_t value); // low byte at 0x0100 + S - 1, the high byte after it
uint16_t CpuPullWord();           // low byte at 0x0100 + S + 1, the high byte after it
// The status byte as pushed: B (bit 4) as asked, bit 5 from StatusByte.
uint8_t CpuComposeStatus(bool breakFlag);
// Unpacks a pulled status byte as PLP does: StatusByte = value OR 0x30, C, V, N and Z.
void CpuUnpackStatus(uint8_t value);
