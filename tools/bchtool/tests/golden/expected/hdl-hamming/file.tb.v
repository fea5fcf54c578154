// Self-checking testbench of the combinational decoder module decoder_under_test, written by
// bchtool hdl for the (7,4) code hamming-7-4. The expected outputs are bchtool's model of that very
// module, the same matrix and ROM.
//
// Run it in the directory of tb.mem, its vectors (+vectors=PATH reads another file):
//   under Icarus Verilog: iverilog -g2001 -o sim dut.v tb.v && vvp -n sim
//   under Verilator: verilator --binary -Wall --top-module decoder_under_test_tb dut.v tb.v && obj_dir/Vdecoder_under_test_tb
// It prints PASS and the number of vectors, or the first mismatches and FAIL through
// $fatal, so that the simulator exits with a non-zero status.
//
// 200 vectors of 19 bits, {received, corrected, syndrome, nonzero, count}: every error pattern
// of weight 0..3 on 3 code blocks; one random block of each of the 8 syndromes, so that every
// entry of the tables is read; and the 0 below.
//
// Blocks on which the decoder under test and the reference decoder disagree, among the
// errors of weight 1..1 on the zero block; they are checked as the decoder under test
// decodes them (corrected block, positions toggled):
//   none
`default_nettype none

/* verilator lint_off DECLFILENAME */
module decoder_under_test_tb;
    localparam integer VECTORS = 200;
    localparam integer LISTED = 10;
    reg  [7:1] received;
    wire [2:0] syndrome;
    wire       nonzero;
    wire [7:1] corrected;
    wire [0:0] count;

    // Each entry {received, expected outputs}; entry VECTORS is the end marker, all ones.
    reg  [18:0] vectors [0:VECTORS];
    reg  [11:0] expected;
    reg  [8*1024:1] path;
    integer i, failed;

    // The outputs as one value, laid out as in the vectors.
    wire [11:0] outputs = {corrected, syndrome, nonzero, count};

    decoder_under_test dut (.received(received), .syndrome(syndrome), .nonzero(nonzero),
      .corrected(corrected), .count(count));

    task check;
        input integer index;
        input [7:1] block;
        input [11:0] want;
        input [8*48:1] when;
        begin
            if (outputs !== want) begin
                failed = failed + 1;
                if (failed <= LISTED) begin
                    $display("MISMATCH vector %0d%0s, received %h:", index, when, block);
                    $display("    got      corrected %h syndrome %h nonzero %b count %0d",
                             outputs[11:5], outputs[4:2], outputs[1], outputs[0:0]);
                    $display("    expected corrected %h syndrome %h nonzero %b count %0d",
                             want[11:5], want[4:2], want[1], want[0:0]);
                end
            end
        end
    endtask

    /* verilator lint_off WIDTH */
    initial begin
        if (!$value$plusargs("vectors=%s", path)) path = "tb.mem";
        vectors[VECTORS] = 19'd0;
        $readmemh(path, vectors);
        if (vectors[VECTORS] !== {19{1'b1}})
            $fatal(1, "FAIL: the vectors file %0s does not hold %0d vectors and the end marker", path, VECTORS);
        failed = 0;
        for (i = 0; i < VECTORS; i = i + 1) begin
            {received, expected} = vectors[i];
            #1;
            check(i, received, expected, "");
        end
        if (failed != 0) $fatal(1, "FAIL: %0d mismatches in %0d vectors", failed, VECTORS);
        $display("PASS: %0d vectors", VECTORS);
        $finish;
    end
    /* verilator lint_on WIDTH */
endmodule
/* verilator lint_on DECLFILENAME */

`default_nettype wire
