// Decoder under test of the (32,21) BCH code, written by bchtool hdl from the matrix
// file "matrix.txt".
//
// Positions as on the bench's ruler: received[p] is position p, p = 32 the leftmost
// character of the binary text and p = 1 the rightmost; the bench's CodeWord bit k is
// received[32 - k]. Matrix row r (data line r of the file, column 1 first) gives
// syndrome[11 - r]; column a multiplies received[a]. The rows as read:
//   row  1 (syndrome[10]): 00000000001101010111100100101001
//   row  2 (syndrome[ 9]): 00000000010111111000101101111011
//   row  3 (syndrome[ 8]): 00000000100010100110111111011111
//   row  4 (syndrome[ 7]): 00000001000101001101111110111110
//   row  5 (syndrome[ 6]): 00000010000111001100011001010101
//   row  6 (syndrome[ 5]): 00000100000011001111010110000011
//   row  7 (syndrome[ 4]): 00001000000110011110101100000110
//   row  8 (syndrome[ 3]): 00010000000001101010111100100101
//   row  9 (syndrome[ 2]): 00100000000011010101111001001010
//   row 10 (syndrome[ 1]): 01000000000110101011110010010100
//   row 11 (syndrome[ 0]): 10000000000100110010100011100111
//
// DecROM_A and DecROM_B are addressed by the syndrome; each entry names a position to
// toggle by its low five bits, 0 for none, so a stored 32 is never corrected. Nothing
// is toggled when the syndrome is 0. count is the number of positions toggled.
`default_nettype none

/* verilator lint_off DECLFILENAME */
module my_decoder (
    input  wire [32:1] received,
    output reg  [10:0] syndrome,
    output wire        nonzero,
    output wire [32:1] corrected,
    output wire [1:0]  count
);
    always @(received) begin
        syndrome[10] = received[32] ^ received[29] ^ received[27] ^ received[24] ^ received[21]
                     ^ received[20] ^ received[19] ^ received[18] ^ received[16] ^ received[14]
                     ^ received[12] ^ received[11];
        syndrome[9] = received[32] ^ received[31] ^ received[29] ^ received[28] ^ received[27]
                    ^ received[26] ^ received[24] ^ received[23] ^ received[21] ^ received[17]
                    ^ received[16] ^ received[15] ^ received[14] ^ received[13] ^ received[12]
                    ^ received[10];
        syndrome[8] = received[32] ^ received[31] ^ received[30] ^ received[29] ^ received[28]
                    ^ received[26] ^ received[25] ^ received[24] ^ received[23] ^ received[22]
                    ^ received[21] ^ received[19] ^ received[18] ^ received[15] ^ received[13]
                    ^ received[9];
        syndrome[7] = received[31] ^ received[30] ^ received[29] ^ received[28] ^ received[27]
                    ^ received[25] ^ received[24] ^ received[23] ^ received[22] ^ received[21]
                    ^ received[20] ^ received[18] ^ received[17] ^ received[14] ^ received[12]
                    ^ received[8];
        syndrome[6] = received[32] ^ received[30] ^ received[28] ^ received[26] ^ received[23]
                    ^ received[22] ^ received[18] ^ received[17] ^ received[14] ^ received[13]
                    ^ received[12] ^ received[7];
        syndrome[5] = received[32] ^ received[31] ^ received[25] ^ received[24] ^ received[22]
                    ^ received[20] ^ received[19] ^ received[18] ^ received[17] ^ received[14]
                    ^ received[13] ^ received[6];
        syndrome[4] = received[31] ^ received[30] ^ received[24] ^ received[23] ^ received[21]
                    ^ received[19] ^ received[18] ^ received[17] ^ received[16] ^ received[13]
                    ^ received[12] ^ received[5];
        syndrome[3] = received[32] ^ received[30] ^ received[27] ^ received[24] ^ received[23]
                    ^ received[22] ^ received[21] ^ received[19] ^ received[17] ^ received[15]
                    ^ received[14] ^ received[4];
        syndrome[2] = received[31] ^ received[29] ^ received[26] ^ received[23] ^ received[22]
                    ^ received[21] ^ received[20] ^ received[18] ^ received[16] ^ received[14]
                    ^ received[13] ^ received[3];
        syndrome[1] = received[30] ^ received[28] ^ received[25] ^ received[22] ^ received[21]
                    ^ received[20] ^ received[19] ^ received[17] ^ received[15] ^ received[13]
                    ^ received[12] ^ received[2];
        syndrome[0] = received[32] ^ received[31] ^ received[30] ^ received[27] ^ received[26]
                    ^ received[25] ^ received[21] ^ received[19] ^ received[16] ^ received[15]
                    ^ received[12] ^ received[1];
    end
    assign nonzero = |syndrome;

    /* verilator lint_off UNUSEDSIGNAL */
    reg [7:0] dec_rom_a [0:2047];
    reg [7:0] dec_rom_b [0:2047];
    initial begin
        $readmemh("tables_a.mem", dec_rom_a);
        $readmemh("tables_b.mem", dec_rom_b);
    end
    wire [7:0] DecROM_A = dec_rom_a[syndrome];
    wire [7:0] DecROM_B = dec_rom_b[syndrome];
    /* verilator lint_on UNUSEDSIGNAL */

    // The decoder's five-bit position fields: bits 7..5 of an entry are not read.
    wire [4:0] position_a = DecROM_A[4:0];
    wire [4:0] position_b = DecROM_B[4:0];
    // (1 << f) >> 1 marks received[f]; f = 0 marks nothing.
    wire [32:1] toggle_a = (32'd1 << position_a) >> 1;
    wire [32:1] toggle_b = (32'd1 << position_b) >> 1;
    assign corrected = nonzero ? received ^ toggle_a ^ toggle_b : received;
    assign count = nonzero ? {1'b0, position_a != 5'd0} + {1'b0, position_b != 5'd0}
                           : 2'd0;
endmodule
/* verilator lint_on DECLFILENAME */

`default_nettype wire
