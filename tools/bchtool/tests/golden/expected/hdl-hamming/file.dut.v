// Decoder under test of the (7,4) code hamming-7-4, written by bchtool hdl from the matrix
// file "hamming-7-4.txt".
//
// Positions as on the bench's ruler: received[p] is position p, p = 7 the leftmost
// character of the binary text and p = 1 the rightmost; the block's index k is
// received[7 - k]. Matrix row r (data line r of the file, column 1 first) gives
// syndrome[3 - r]; column a multiplies received[a]. The rows as read:
//   row  1 (syndrome[ 2]): 0010111
//   row  2 (syndrome[ 1]): 0101110
//   row  3 (syndrome[ 0]): 1001011
//
// DecROM_A is addressed by the syndrome; each entry names a position to
// toggle by its low three bits, 0 for none. Nothing
// is toggled when the syndrome is 0. count is the number of positions toggled.
`default_nettype none

/* verilator lint_off DECLFILENAME */
module decoder_under_test (
    input  wire [7:1] received,
    output reg  [2:0] syndrome,
    output wire       nonzero,
    output wire [7:1] corrected,
    output wire [0:0] count
);
    always @(received) begin
        syndrome[2] = received[7] ^ received[6] ^ received[5] ^ received[3];
        syndrome[1] = received[6] ^ received[5] ^ received[4] ^ received[2];
        syndrome[0] = received[7] ^ received[6] ^ received[4] ^ received[1];
    end
    assign nonzero = |syndrome;

    /* verilator lint_off UNUSEDSIGNAL */
    reg [7:0] DecROM_A;
    always @(*) begin
        case (syndrome)
            3'h1: DecROM_A = 8'h01;
            3'h2: DecROM_A = 8'h02;
            3'h3: DecROM_A = 8'h04;
            3'h4: DecROM_A = 8'h03;
            3'h5: DecROM_A = 8'h07;
            3'h6: DecROM_A = 8'h05;
            3'h7: DecROM_A = 8'h06;
            default: DecROM_A = 8'h00;
        endcase
    end
    /* verilator lint_on UNUSEDSIGNAL */

    // The decoder's three-bit position fields: bits 7..3 of an entry are not read.
    wire [2:0] position_a = DecROM_A[2:0];
    // f = p marks received[p]; f = 0 marks nothing.
    wire [7:1] toggle_a = position_a == 3'd0 ? 7'd0 : 7'd1 << (position_a - 3'd1);
    assign corrected = nonzero ? received ^ toggle_a : received;
    assign count = nonzero ? (position_a != 3'd0)
                           : 1'd0;
endmodule
/* verilator lint_on DECLFILENAME */

`default_nettype wire
