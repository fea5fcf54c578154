// Self-checking testbench of the registered decoder module decoder_under_test, written by
// bchtool hdl for the (32,21) code bch-32-21. The expected outputs are bchtool's model of that very
// module, the same matrix and ROM.
//
// Run it in the directory of tb.mem, its vectors (+vectors=PATH reads another file):
//   under Icarus Verilog: iverilog -g2001 -o sim dut.v tb.v && vvp -n sim
//   under Verilator: verilator --binary -Wall --top-module decoder_under_test_tb dut.v tb.v && obj_dir/Vdecoder_under_test_tb
// It prints PASS and the number of vectors, or the first mismatches and FAIL through
// $fatal, so that the simulator exits with a non-zero status.
//
// 18547 vectors of 78 bits, {received, corrected, syndrome, nonzero, count}: every error
// pattern of weight 0..3 on 3 code blocks; one random block of each of the 2048 syndromes, so
// that every entry of the tables is read; and the 32 below.
//
// Blocks on which the decoder under test and the reference decoder disagree, among the
// errors of weight 1..2 on the zero block; they are checked as the decoder under test
// decodes them (corrected block, positions toggled):
//   vector 18515: received 80000000; reference 00000000, 1 error; decoder under test flagged
//   vector 18516: received c0000000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18517: received a0000000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18518: received 90000000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18519: received 88000000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18520: received 84000000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18521: received 82000000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18522: received 81000000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18523: received 80800000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18524: received 80400000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18525: received 80200000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18526: received 80100000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18527: received 80080000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18528: received 80040000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18529: received 80020000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18530: received 80010000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18531: received 80008000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18532: received 80004000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18533: received 80002000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18534: received 80001000; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18535: received 80000800; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18536: received 80000400; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18537: received 80000200; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18538: received 80000100; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18539: received 80000080; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18540: received 80000040; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18541: received 80000020; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18542: received 80000010; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18543: received 80000008; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18544: received 80000004; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18545: received 80000002; reference 00000000, 2 errors; decoder under test 80000000, 1 error
//   vector 18546: received 80000001; reference 00000000, 2 errors; decoder under test 80000000, 1 error
`default_nettype none

/* verilator lint_off DECLFILENAME */
module decoder_under_test_tb;
    localparam integer VECTORS = 18547;
    localparam integer LISTED = 10;
    reg         clk = 1'b0;
    reg         rst;
    reg         in_valid;
    wire        out_valid;
    reg  [32:1] received;
    wire [10:0] syndrome;
    wire       nonzero;
    wire [32:1] corrected;
    wire [1:0] count;

    // Each entry {received, expected outputs}; entry VECTORS is the end marker, all ones.
    reg  [77:0] vectors [0:VECTORS];
    reg  [45:0] expected;
    reg  [32:1] previous;
    reg  [8*1024:1] path;
    integer i, failed;

    // The outputs as one value, laid out as in the vectors, out_valid above them.
    wire [46:0] outputs = {out_valid, corrected, syndrome, nonzero, count};

    decoder_under_test dut (.clk(clk), .rst(rst), .in_valid(in_valid), .out_valid(out_valid),
      .received(received), .syndrome(syndrome), .nonzero(nonzero),
      .corrected(corrected), .count(count));

    task check;
        input integer index;
        input [32:1] block;
        input [46:0] want;
        input [8*48:1] when;
        begin
            if (outputs !== want) begin
                failed = failed + 1;
                if (failed <= LISTED) begin
                    $display("MISMATCH vector %0d%0s, received %h:", index, when, block);
                    $display("    got      out_valid %b corrected %h syndrome %h nonzero %b count %0d",
                             outputs[46], outputs[45:14], outputs[13:3], outputs[2], outputs[1:0]);
                    $display("    expected out_valid %b corrected %h syndrome %h nonzero %b count %0d",
                             want[46], want[45:14], want[13:3], want[2], want[1:0]);
                end
            end
        end
    endtask

    /* verilator lint_off WIDTH */
    always #5 clk <= ~clk;

    initial begin
        if (!$value$plusargs("vectors=%s", path)) path = "tb.mem";
        vectors[VECTORS] = 78'd0;
        $readmemh(path, vectors);
        if (vectors[VECTORS] !== {78{1'b1}})
            $fatal(1, "FAIL: the vectors file %0s does not hold %0d vectors and the end marker", path, VECTORS);
        failed = 0;
        rst = 1'b1;
        in_valid = 1'b0;
        received = {32{1'b1}};
        @(negedge clk);
        @(negedge clk);
        rst = 1'b0;
        check(-1, received, 47'd0, " after reset");
        for (i = 0; i < VECTORS; i = i + 1) begin
            {received, expected} = vectors[i];
            in_valid = 1'b1;
            #1;
            if (i > 0) begin
                {previous, expected} = vectors[i - 1];
                check(i - 1, previous, {i % 8 != 0, expected},
                      " before the next vector's rising edge");
                {previous, expected} = vectors[i];
            end
            @(negedge clk);
            check(i, received, {1'b1, expected}, " one clock later");
            if (i % 8 == 7) begin
                received = ~received;
                in_valid = 1'b0;
                @(negedge clk);
                check(i, ~received, {1'b0, expected}, " held without in_valid");
            end
        end
        if (failed != 0) $fatal(1, "FAIL: %0d mismatches in %0d vectors", failed, VECTORS);
        $display("PASS: %0d vectors", VECTORS);
        $finish;
    end
    /* verilator lint_on WIDTH */
endmodule
/* verilator lint_on DECLFILENAME */

`default_nettype wire
