#!/usr/bin/perl
# The check behind cmake/as16/as: refuses a compiler output (.s, written
# under .code16gcc) that would be wrong once assembled under .code16 with
# 16-bit calls and returns (the contract: docs/design.md, "The 16-bit call
# contract"). Prints one line a fault, names the function, and exits 1;
# silent and 0 for a sound file. How it checks:
#
#   perl check.pl FILE.s
#
# What the rewrite changes, and so what is checked:
#
# 1. The operand size of some instructions. Every instruction of the file
#    (the compiler's and those of asm statements) is assembled once under
#    each directive and the bytes compared; where they differ, the rewrite
#    changes that instruction, and only a direct CALL and a RET may differ
#    (they become the 16-bit ones, which is the point). Anything else that
#    differs (PUSH, POP, ENTER, LEAVE, PUSHA, POPA, PUSHF, POPF of no
#    explicit size, far calls and returns, ...) is refused: the assembler
#    itself decides, not a list. A call or return that stays 32-bit under
#    both (CALLL, RETL, an indirect CALL through a 32-bit register or
#    memory) would not pair with the 16-bit ones and is refused too.
#
# 2. The return address: 2 bytes where the compiler counts 4. The compiled
#    code finds its own frame relative to ESP and nothing else (no frame
#    pointer, see below), so a function reaches the return address or its
#    caller's frame (an argument on the stack, a variadic function's
#    arguments) only through an ESP-based address at or past CFA - 4, the
#    CFA being ESP at the call. That offset comes from the compiler's
#    call-frame information (.cfi_def_cfa_offset, remember/restore state;
#    -g writes it, the linker script discards it), kept exact between two
#    directives by counting every PUSH and POP and every SUB and ADD of a
#    constant to ESP; at a label a count that went up is dropped, which
#    only makes the check stricter. A pointer into the stack is formed the
#    same way (LEA of an offset, MOV of ESP for offset 0) and checked there:
#    the address of a local stays within that local. Any other use of
#    ESP's value (aligning it, loading it, pushing it) is refused, and so
#    is every .cfi_def_cfa_register, .cfi_def_cfa and .cfi_escape: a frame
#    pointer or a realigned stack. A compiled function without call-frame
#    information is refused.
#
# The ESP rules apply to every instruction of a compiled function, those of
# its asm statements included (their operands may be the compiler's
# ESP-based addresses, and they move ESP themselves); an asm routine outside
# any function is written for 16-bit calls by hand.
use strict;
use warnings;

my $file = shift // die "usage: check.pl FILE.s\n";
open(my $in, '<', $file) or die "as16: $file: $!\n";
my @lines = <$in>;
close $in;

my @faults;
my %demangled;
sub pretty {
    my ($name) = @_;
    return $name unless defined $name && $name =~ /^_Z/;
    unless (exists $demangled{$name}) {
        my $text = `c++filt -- '$name' 2>/dev/null`;
        chomp $text;
        $demangled{$name} = $text ne '' ? $text : $name;
    }
    return $demangled{$name};
}
my %reported;
sub fault {
    my ($function, $kind, $what) = @_;
    my $key = $function // "";
    push @faults, [$key, $kind, $function, $what] unless $reported{"$key\0$kind"}++;
}

# The instructions of the file: [text, function, from an asm statement].
my @instructions;
my ($in_asm, $typed, $function, $in_proc) = (0, undef, undef, 0);
my ($cfa, $delta, @remembered) = (4, 0);
my $prefix = '';
for my $line (@lines) {
    if ($line =~ /^#APP\b/) { $in_asm = 1; next; }
    if ($line =~ /^#NO_APP\b/) { $in_asm = 0; next; }
    next if $line =~ /^\s*#/;
    my $text = $line;
    $text =~ s/#.*//s unless $text =~ /"/;
    $text =~ s/^\s+|\s+$//g;
    # Labels in front (several may stand on one line).
    while ($text =~ s/^([\w.\$]+):\s*//) {
        my $label = $1;
        $delta = 0 if $delta > 0;
        if (!$in_asm && defined $typed && $label eq $typed) {
            ($function, $typed, $in_proc) = ($label, undef, 0);
        }
    }
    next if $text eq '';
    if ($text =~ /^\./) {
        next if $in_asm;
        if ($text =~ /^\.type\s+([^,\s]+)\s*,\s*[\@%]function/) {
            $typed = $1;
        } elsif ($text eq '.cfi_startproc') {
            ($in_proc, $cfa, $delta, @remembered) = (1, 4, 0);
        } elsif ($text eq '.cfi_endproc') {
            ($in_proc, $function) = (0, undef);
        } elsif ($text =~ /^\.cfi_def_cfa_offset\s+(\d+)$/) {
            ($cfa, $delta) = ($1, 0);
        } elsif ($text =~ /^\.cfi_adjust_cfa_offset\s+(-?\d+)$/) {
            ($cfa, $delta) = ($cfa + $1, 0);
        } elsif ($text eq '.cfi_remember_state') {
            push @remembered, $cfa;
        } elsif ($text eq '.cfi_restore_state') {
            ($cfa, $delta) = (pop(@remembered) // $cfa, 0);
        } elsif ($text =~ /^\.cfi_(def_cfa_register|def_cfa|escape)\b/) {
            fault($function, "frame", "sets up a frame pointer or realigns the stack"
                . " (.cfi_$1: a variable-length array, alloca, an over-aligned local):"
                . " its LEAVE or restore assumes a 4-byte return address");
        }
        next;
    }
    for my $insn (split /;/, $text) {
        $insn =~ s/^\s+|\s+$//g;
        next if $insn eq '';
        $insn =~ s/\s+/ /g;
        # GAS lets a prefix stand alone on a line; it belongs to what follows.
        if ($insn =~ /^(rep|repe|repz|repne|repnz|lock|data16|data32|addr16|addr32)$/) {
            $prefix .= "$insn ";
            next;
        }
        $insn = $prefix . $insn;
        $prefix = '';
        push @instructions, [$insn, $function, $in_asm];
        # An asm statement in a function: its operands may be the
        # compiler's ESP-based addresses, and it moves ESP itself.
        if ($in_asm) {
            check_stack($insn, $function) if $in_proc;
            next;
        }
        if (!$in_proc) {
            fault($function, "cfi", "compiled code without call-frame information"
                . " (the DOS build compiles with -g): \"$insn\" cannot be checked");
            next;
        }
        check_stack($insn, $function);
    }
}

# Rule 2 for one compiled instruction.
sub check_stack {
    my ($insn, $function) = @_;
    my ($mnemonic, $operands) = $insn =~ /^(\S+)\s*(.*)$/;
    # Every ESP-based address: at or past CFA - 4 is the return address or
    # the caller's frame.
    my $limit = $cfa + $delta - 4;
    while ($operands =~ /([^,()\s]*)\(%esp\b/g) {
        my $displacement = $1;
        my $offset = $displacement eq '' ? 0
            : $displacement =~ /^-?\d+$/ ? $displacement
            : $displacement =~ /^(-?)0x([0-9a-f]+)$/i ? ($1 ? -1 : 1) * hex($2)
            : undef;
        if (!defined $offset) {
            fault($function, "esp", "\"$insn\": an address on the stack the check cannot read");
        } elsif ($offset >= $limit) {
            my $name = pretty($function) // '';
            my $cause = $offset < $limit + 4 ? 'its own return address'
                : $name =~ /\.\.\.\)/ ? 'a variadic function, whose arguments are all on the stack'
                : 'an argument on the stack: more than three 32-bit argument slots'
                  . ' once the compiler has rewritten the signature, or an argument'
                  . ' that does not fit a register';
            fault($function, "stack", "\"$insn\" reaches $offset(%esp), at or past the return"
                . " address at $limit(%esp): $cause. A 16-bit call pushes 2 bytes there,"
                . " not 4, and what lies past them is 2 bytes lower than compiled");
        }
    }
    # ESP itself, outside addresses.
    (my $bare = $operands) =~ s/\([^)]*\)//g;
    my $size = $mnemonic =~ /w$/ ? 2 : 4;
    if ($mnemonic =~ /^push[lw]?$/ || $mnemonic =~ /^pushf[lw]?$/) {
        $delta += $size;
    } elsif ($mnemonic =~ /^pop[lw]?$/ || $mnemonic =~ /^popf[lw]?$/) {
        $delta -= $size;
    } elsif ($mnemonic =~ /^pusha[lw]?$/ || $mnemonic =~ /^popa[lw]?$/) {
        fault($function, "esp", "\"$insn\": saves or restores all registers");
    }
    if ($bare =~ /%(esp|sp)\b/) {
        if ($insn =~ /^(sub|add)l \$(-?\d+|0x[0-9a-f]+), ?%esp$/i) {
            my $n = $2 =~ /^0x/i ? hex($2) : $2;
            $delta += $1 eq 'sub' ? $n : -$n;
        } elsif ($insn =~ /^movl %esp, ?%e[a-z]{2}$/) {
            # The address of what lies at 0(%esp), as LEA gives it for
            # any other offset: a local, or the return address.
            if ($limit <= 0) {
                fault($function, "stack", "\"$insn\" takes the address of its return address"
                    . " or what lies past it: an argument on the stack");
            }
        } else {
            fault($function, "esp", "\"$insn\": uses the stack pointer's value, which the check"
                . " cannot follow (a frame pointer, a realigned stack, an address taken)");
        }
    }
}

# Rule 1: the instructions under both directives, compared.
my (%index, @unique);
for my $entry (@instructions) {
    $index{$entry->[0]} //= push(@unique, $entry->[0]) - 1;
}
if (@unique) {
    my $base = "$file.as16";
    my %bytes;
    for my $mode ('code16gcc', 'code16') {
        open(my $out, '>', "$base.$mode.s") or die "as16: $base.$mode.s: $!\n";
        print $out ".$mode\n";
        for my $text (@unique) {
            (my $insn = $text) =~ s/(?<![\w\$.])\d+[bf](?!\w)/__as16_label/g;
            print $out "$insn\n";
        }
        close $out;
        my $messages = `as --32 -a="$base.$mode.lst" -o /dev/null "$base.$mode.s" 2>&1`;
        if ($? != 0) {
            print STDERR $messages;
            fault(undef, "as", "the file's instructions do not assemble alone, so they cannot be compared");
        }
        open(my $list, '<', "$base.$mode.lst") or die "as16: $base.$mode.lst: $!\n";
        while (<$list>) {
            if (/^\s*(\d+) \S{4} ([0-9A-F]+)/ || /^\s*(\d+) {6}([0-9A-F]+)/) {
                $bytes{$mode}[$1 - 2] .= $2;
            }
        }
        close $list;
        unlink "$base.$mode.s", "$base.$mode.lst";
    }
    for my $entry (@instructions) {
        my ($insn, $function, $in_asm) = @$entry;
        my $i = $index{$insn};
        my ($wide, $narrow) = map { $bytes{$_}[$i] // '' } 'code16gcc', 'code16';
        my $source = $in_asm ? 'an asm statement' : 'compiled code';
        if ($insn =~ /^(call|ret)l\b/ || $insn =~ /^call[l]? ?\*/) {
            fault($function, "call $insn", "\"$insn\" in $source: a 32-bit call or return, which does"
                . " not pair with the 16-bit ones" . ($insn =~ /\*/ ? ' (use call_routine)' : ''));
        } elsif ($wide ne $narrow && $insn !~ /^call [^*\s]+$/ && $insn !~ /^ret( \$\S+)?$/) {
            fault($function, "size $insn", "\"$insn\" in $source: its operand size changes from"
                . " .code16gcc to .code16 (write the size: a w or l suffix)");
        }
    }
}

if (@faults) {
    # One line a function and kind; a frame pointer says all about ESP.
    for (@faults) {
        my ($key, $kind, $function, $what) = @$_;
        next if $kind eq "esp" && $reported{"$key\0frame"};
        my $where = defined $function ? pretty($function) : $kind eq "as" ? $file : "top-level asm";
        print STDERR "as16: $where: $what\n";
    }
    print STDERR "as16: refused: the code above would be wrong with 16-bit calls and returns\n";
    exit 1;
}
exit 0;
