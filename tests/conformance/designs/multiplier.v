// Deep combinational arithmetic: an unsigned 16x16 product, a signed 12x12 product
// and their sum.
module multiplier (
    input  [15:0] a,
    input  [15:0] b,
    input  [11:0] c,
    input  [11:0] d,
    output [31:0] p,
    output [23:0] q,
    output [31:0] sum
);
  assign p = a * b;
  assign q = $signed(c) * $signed(d);
  assign sum = p + {{8{q[23]}}, q};
endmodule
