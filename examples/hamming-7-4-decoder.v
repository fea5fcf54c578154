// Two hand-written decoders of the (7,4) Hamming code of hamming-7-4.txt, for
// `bchtool compare --hdl`. word[0] is position 1 and word[6] position 7; each syndrome bit is a
// parity over a mask of the word, the rows of the matrix file read with position 1 at the right.
//
// hamming_fix corrects the position whose column is the syndrome; bad is never raised, every
// nonzero syndrome being a single error. hamming_slip has one mask bit wrong, position 4 left out
// of the second parity.
`default_nettype none

module hamming_fix (
    input  wire [6:0] word,
    output reg  [6:0] fixed,
    output wire       bad
);
    wire [2:0] s = {^(word & 7'b1110100), ^(word & 7'b0111010), ^(word & 7'b1101001)};
    always @* begin
        fixed = word;
        case (s)
            3'd1: fixed[0] = ~word[0];
            3'd2: fixed[1] = ~word[1];
            3'd4: fixed[2] = ~word[2];
            3'd3: fixed[3] = ~word[3];
            3'd6: fixed[4] = ~word[4];
            3'd7: fixed[5] = ~word[5];
            3'd5: fixed[6] = ~word[6];
            default: ;
        endcase
    end
    assign bad = 1'b0;
endmodule

module hamming_slip (
    input  wire [6:0] word,
    output reg  [6:0] fixed,
    output wire       bad
);
    wire [2:0] s = {^(word & 7'b1110100), ^(word & 7'b0110010), ^(word & 7'b1101001)};
    always @* begin
        fixed = word;
        case (s)
            3'd1: fixed[0] = ~word[0];
            3'd2: fixed[1] = ~word[1];
            3'd4: fixed[2] = ~word[2];
            3'd3: fixed[3] = ~word[3];
            3'd6: fixed[4] = ~word[4];
            3'd7: fixed[5] = ~word[5];
            3'd5: fixed[6] = ~word[6];
            default: ;
        endcase
    end
    assign bad = 1'b0;
endmodule
