// Two levels of hierarchy, flattened: cells and nets keep their origin in their names.
module adder(input [1:0] a, input [1:0] b, output [1:0] sum);
  wire [1:0] partial;
  assign partial = a ^ b;
  assign sum = partial + {1'b0, a[0] & b[0]};
endmodule

module alu(input clk, input [1:0] a, input [1:0] b, output reg [1:0] q);
  wire [1:0] s;
  adder add0(.a(a), .b(b), .sum(s));
  always @(posedge clk) q <= s;
endmodule

module top(input clk, input [1:0] x, input [1:0] y, output [1:0] out, output flag);
  alu u1(.clk(clk), .a(x), .b(y), .q(out));
  assign flag = &x;
endmodule
