// Techmap rules that rewrite the word-level cells tesvori does not simulate into ones it
// does, keeping the two-valued meaning of every cell exactly (x fill becomes 0).
// Used after `dffunmap -srst-only`, so no synchronous reset reaches these rules.

(* techmap_celltype = "$xnor" *)
module _conf_xnor (A, B, Y);
  parameter A_SIGNED = 0;
  parameter B_SIGNED = 0;
  parameter A_WIDTH = 1;
  parameter B_WIDTH = 1;
  parameter Y_WIDTH = 1;
  input [A_WIDTH-1:0] A;
  input [B_WIDTH-1:0] B;
  output [Y_WIDTH-1:0] Y;
  wire [Y_WIDTH-1:0] x;
  \$xor #(.A_SIGNED(A_SIGNED), .B_SIGNED(B_SIGNED), .A_WIDTH(A_WIDTH), .B_WIDTH(B_WIDTH), .Y_WIDTH(Y_WIDTH))
    _TECHMAP_REPLACE_.xor (.A(A), .B(B), .Y(x));
  \$not #(.A_SIGNED(0), .A_WIDTH(Y_WIDTH), .Y_WIDTH(Y_WIDTH)) _TECHMAP_REPLACE_ (.A(x), .Y(Y));
endmodule

// Parity as a chain of one-bit XORs; the bits of Y above bit 0 are 0.
(* techmap_celltype = "$reduce_xor $reduce_xnor" *)
module _conf_reduce_xor (A, Y);
  parameter A_SIGNED = 0;
  parameter A_WIDTH = 1;
  parameter Y_WIDTH = 1;
  parameter _TECHMAP_CELLTYPE_ = "";
  input [A_WIDTH-1:0] A;
  output [Y_WIDTH-1:0] Y;
  wire [A_WIDTH:0] chain;
  assign chain[0] = 1'b0;
  genvar i;
  generate
    for (i = 0; i < A_WIDTH; i = i + 1) begin : stage
      \$xor #(.A_SIGNED(0), .B_SIGNED(0), .A_WIDTH(1), .B_WIDTH(1), .Y_WIDTH(1))
        x (.A(chain[i]), .B(A[i]), .Y(chain[i+1]));
    end
    if (_TECHMAP_CELLTYPE_ == "$reduce_xnor")
      \$not #(.A_SIGNED(0), .A_WIDTH(1), .Y_WIDTH(1)) inv (.A(chain[A_WIDTH]), .Y(Y[0]));
    else
      assign Y[0] = chain[A_WIDTH];
    if (Y_WIDTH > 1)
      assign Y[Y_WIDTH-1:1] = 0;
  endgenerate
endmodule

(* techmap_celltype = "$eqx $nex" *)
module _conf_eqx (A, B, Y);
  parameter A_SIGNED = 0;
  parameter B_SIGNED = 0;
  parameter A_WIDTH = 1;
  parameter B_WIDTH = 1;
  parameter Y_WIDTH = 1;
  parameter _TECHMAP_CELLTYPE_ = "";
  input [A_WIDTH-1:0] A;
  input [B_WIDTH-1:0] B;
  output [Y_WIDTH-1:0] Y;
  generate
    if (_TECHMAP_CELLTYPE_ == "$eqx")
      \$eq #(.A_SIGNED(A_SIGNED), .B_SIGNED(B_SIGNED), .A_WIDTH(A_WIDTH), .B_WIDTH(B_WIDTH), .Y_WIDTH(Y_WIDTH))
        _TECHMAP_REPLACE_ (.A(A), .B(B), .Y(Y));
    else
      \$ne #(.A_SIGNED(A_SIGNED), .B_SIGNED(B_SIGNED), .A_WIDTH(A_WIDTH), .B_WIDTH(B_WIDTH), .Y_WIDTH(Y_WIDTH))
        _TECHMAP_REPLACE_ (.A(A), .B(B), .Y(Y));
  endgenerate
endmodule

// A bit select: out-of-range bits read 0 instead of x. A negative signed index shifts
// the other way.
(* techmap_celltype = "$shiftx" *)
module _conf_shiftx (A, B, Y);
  parameter A_SIGNED = 0;
  parameter B_SIGNED = 0;
  parameter A_WIDTH = 1;
  parameter B_WIDTH = 1;
  parameter Y_WIDTH = 1;
  input [A_WIDTH-1:0] A;
  input [B_WIDTH-1:0] B;
  output [Y_WIDTH-1:0] Y;
  generate
    if (B_SIGNED == 0) begin : unsigned_index
      \$shr #(.A_SIGNED(0), .B_SIGNED(0), .A_WIDTH(A_WIDTH), .B_WIDTH(B_WIDTH), .Y_WIDTH(Y_WIDTH))
        _TECHMAP_REPLACE_ (.A(A), .B(B), .Y(Y));
    end else begin : signed_index
      wire [B_WIDTH-1:0] minus_b;
      wire [Y_WIDTH-1:0] right, left;
      \$neg #(.A_SIGNED(0), .A_WIDTH(B_WIDTH), .Y_WIDTH(B_WIDTH)) negate (.A(B), .Y(minus_b));
      \$shr #(.A_SIGNED(0), .B_SIGNED(0), .A_WIDTH(A_WIDTH), .B_WIDTH(B_WIDTH), .Y_WIDTH(Y_WIDTH))
        shift_right (.A(A), .B(B), .Y(right));
      \$shl #(.A_SIGNED(0), .B_SIGNED(0), .A_WIDTH(A_WIDTH), .B_WIDTH(B_WIDTH), .Y_WIDTH(Y_WIDTH))
        shift_left (.A(A), .B(minus_b), .Y(left));
      \$mux #(.WIDTH(Y_WIDTH)) _TECHMAP_REPLACE_ (.A(right), .B(left), .S(B[B_WIDTH-1]), .Y(Y));
    end
  endgenerate
endmodule

// Left shifts do not care about the shift kind.
(* techmap_celltype = "$sshl" *)
module _conf_sshl (A, B, Y);
  parameter A_SIGNED = 0;
  parameter B_SIGNED = 0;
  parameter A_WIDTH = 1;
  parameter B_WIDTH = 1;
  parameter Y_WIDTH = 1;
  input [A_WIDTH-1:0] A;
  input [B_WIDTH-1:0] B;
  output [Y_WIDTH-1:0] Y;
  \$shl #(.A_SIGNED(A_SIGNED), .B_SIGNED(0), .A_WIDTH(A_WIDTH), .B_WIDTH(B_WIDTH), .Y_WIDTH(Y_WIDTH))
    _TECHMAP_REPLACE_ (.A(A), .B(B), .Y(Y));
endmodule

// Arithmetic right shift. Of an unsigned operand it is the logical one; a signed operand
// is extended to the working width E, inverted when negative, shifted with an unsigned
// $shr and inverted back, so that the sign shifts in.
(* techmap_celltype = "$sshr" *)
module _conf_sshr (A, B, Y);
  parameter A_SIGNED = 0;
  parameter B_SIGNED = 0;
  parameter A_WIDTH = 1;
  parameter B_WIDTH = 1;
  parameter Y_WIDTH = 1;
  localparam E = A_WIDTH > Y_WIDTH ? A_WIDTH : Y_WIDTH;
  input [A_WIDTH-1:0] A;
  input [B_WIDTH-1:0] B;
  output [Y_WIDTH-1:0] Y;
  generate
    if (A_SIGNED == 0) begin : logical
      \$shr #(.A_SIGNED(0), .B_SIGNED(0), .A_WIDTH(A_WIDTH), .B_WIDTH(B_WIDTH), .Y_WIDTH(Y_WIDTH))
        _TECHMAP_REPLACE_ (.A(A), .B(B), .Y(Y));
    end else begin : arith
      wire [E-1:0] ext, flipped, shifted, result;
      wire [E-1:0] fill = {E{A[A_WIDTH-1]}};
      \$pos #(.A_SIGNED(1), .A_WIDTH(A_WIDTH), .Y_WIDTH(E)) extend (.A(A), .Y(ext));
      \$xor #(.A_SIGNED(0), .B_SIGNED(0), .A_WIDTH(E), .B_WIDTH(E), .Y_WIDTH(E))
        flip (.A(ext), .B(fill), .Y(flipped));
      \$shr #(.A_SIGNED(0), .B_SIGNED(0), .A_WIDTH(E), .B_WIDTH(B_WIDTH), .Y_WIDTH(E))
        shift (.A(flipped), .B(B), .Y(shifted));
      \$xor #(.A_SIGNED(0), .B_SIGNED(0), .A_WIDTH(E), .B_WIDTH(E), .Y_WIDTH(E))
        unflip (.A(shifted), .B(fill), .Y(result));
      assign Y = result[Y_WIDTH-1:0];
    end
  endgenerate
endmodule

// Flip-flops: an enable becomes a multiplexer in front of D, an asynchronous reset
// without enable becomes an $adffe that is always enabled.
(* techmap_celltype = "$dffe" *)
module _conf_dffe (CLK, EN, D, Q);
  parameter WIDTH = 1;
  parameter CLK_POLARITY = 1;
  parameter EN_POLARITY = 1;
  input CLK, EN;
  input [WIDTH-1:0] D;
  output [WIDTH-1:0] Q;
  wire [WIDTH-1:0] next;
  generate
    if (EN_POLARITY)
      \$mux #(.WIDTH(WIDTH)) enable (.A(Q), .B(D), .S(EN), .Y(next));
    else
      \$mux #(.WIDTH(WIDTH)) enable (.A(D), .B(Q), .S(EN), .Y(next));
  endgenerate
  \$dff #(.WIDTH(WIDTH), .CLK_POLARITY(CLK_POLARITY)) _TECHMAP_REPLACE_ (.CLK(CLK), .D(next), .Q(Q));
endmodule

(* techmap_celltype = "$aldffe" *)
module _conf_aldffe (CLK, EN, ALOAD, AD, D, Q);
  parameter WIDTH = 1;
  parameter CLK_POLARITY = 1;
  parameter EN_POLARITY = 1;
  parameter ALOAD_POLARITY = 1;
  input CLK, EN, ALOAD;
  input [WIDTH-1:0] AD, D;
  output [WIDTH-1:0] Q;
  wire [WIDTH-1:0] next;
  generate
    if (EN_POLARITY)
      \$mux #(.WIDTH(WIDTH)) enable (.A(Q), .B(D), .S(EN), .Y(next));
    else
      \$mux #(.WIDTH(WIDTH)) enable (.A(D), .B(Q), .S(EN), .Y(next));
  endgenerate
  \$aldff #(.WIDTH(WIDTH), .CLK_POLARITY(CLK_POLARITY), .ALOAD_POLARITY(ALOAD_POLARITY))
    _TECHMAP_REPLACE_ (.CLK(CLK), .ALOAD(ALOAD), .AD(AD), .D(next), .Q(Q));
endmodule

(* techmap_celltype = "$adff" *)
module _conf_adff (CLK, ARST, D, Q);
  parameter WIDTH = 1;
  parameter CLK_POLARITY = 1;
  parameter ARST_POLARITY = 1;
  parameter ARST_VALUE = 0;
  input CLK, ARST;
  input [WIDTH-1:0] D;
  output [WIDTH-1:0] Q;
  \$adffe #(.WIDTH(WIDTH), .CLK_POLARITY(CLK_POLARITY), .EN_POLARITY(1'b1), .ARST_POLARITY(ARST_POLARITY), .ARST_VALUE(ARST_VALUE))
    _TECHMAP_REPLACE_ (.CLK(CLK), .ARST(ARST), .EN(1'b1), .D(D), .Q(Q));
endmodule
